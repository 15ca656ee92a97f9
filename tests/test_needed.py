"""A suite whose tool is missing: skipped in a run of a part, a failure naming the tool in the
full test command; in the Python suites (tests/needed.py) and the C++ ones (tests/processes.hpp)."""

import os
import pathlib
import subprocess
import sys

import pytest

TESTS = pathlib.Path(__file__).resolve().parent
BUILD = pathlib.Path(os.environ.get("VELVANE_BUILD_DIR", TESTS.parent / "build"))


def path_without(folder, program):
    """A PATH (links in `folder`) with every program of this one but `program`."""
    folder.mkdir()
    for directory in os.environ["PATH"].split(os.pathsep):
        if not os.path.isdir(directory):
            continue
        for entry in os.scandir(directory):
            target = folder / entry.name
            if entry.name != program and not target.exists():
                target.symlink_to(entry.path)
    return str(folder)


@pytest.fixture
def path_without_xdotool(tmp_path):
    return path_without(tmp_path / "bin", "xdotool")


@pytest.mark.parametrize("every_tool, code, outcome",
                         [("1", 1, "ERROR"), ("0", 0, "SKIPPED")], ids=["full-command", "part"])
def test_a_missing_tool_fails_only_the_full_command(path_without_xdotool, every_tool, code,
                                                    outcome):
    env = dict(os.environ, PATH=path_without_xdotool, VELVANE_NEED_EVERY_TOOL=every_tool,
               PYTHONPATH=os.pathsep.join(sys.path), COLUMNS="300")
    result = subprocess.run(
        [sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "-rEs",
         str(TESTS / "x11" / "test_x11_finder.py"), "-k", "test_os_is_the_kernel_and_x11"],
        capture_output=True, text=True, env=env, cwd=TESTS.parent, timeout=120)
    assert result.returncode == code, result.stdout + result.stderr
    summary = [line for line in result.stdout.splitlines() if line.startswith(outcome)]
    assert summary and all("missing: xdotool" in line for line in summary), result.stdout


@pytest.fixture
def path_without_xvfb(tmp_path):
    return path_without(tmp_path / "bin", "Xvfb")


@pytest.mark.parametrize("every_tool, code, outcome",
                         [("1", 1, "Failure"), ("0", 0, "Skipped")], ids=["full-command", "part"])
def test_a_missing_tool_fails_only_the_full_command_in_cpp(path_without_xvfb, every_tool, code,
                                                           outcome):
    # The C++ tests say what they need through tests/processes.hpp, which decides the same way.
    program = BUILD / "tests" / "x11" / "test_x11_shared_memory"
    if not program.exists():
        pytest.skip("this build has no X11 backend, and so no test_x11_shared_memory")
    env = dict(os.environ, PATH=path_without_xvfb, VELVANE_NEED_EVERY_TOOL=every_tool)
    result = subprocess.run(
        [str(program), "--gtest_filter=SharedMemoryCapture.SmallImagesTravelInTheReply"],
        capture_output=True, text=True, env=env, timeout=120)
    output = result.stdout + result.stderr
    assert result.returncode == code, output
    assert outcome in output, output
    told = "missing: Xvfb (the full test command runs every suite)" if every_tool == "1" else "missing: Xvfb"
    assert told in output, output
