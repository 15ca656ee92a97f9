"""A suite whose tool is missing: skipped in a run of a part, a failure naming the tool in the
full test command."""

import os
import pathlib
import subprocess
import sys

import pytest

TESTS = pathlib.Path(__file__).resolve().parent


@pytest.fixture
def path_without_xdotool(tmp_path):
    """A PATH with every program of this one but xdotool."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    for directory in os.environ["PATH"].split(os.pathsep):
        if not os.path.isdir(directory):
            continue
        for entry in os.scandir(directory):
            target = bin_dir / entry.name
            if entry.name != "xdotool" and not target.exists():
                target.symlink_to(entry.path)
    return str(bin_dir)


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
