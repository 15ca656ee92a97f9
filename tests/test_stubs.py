"""The shipped type stubs match the built module, and typed code checks clean against them."""

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

import needed
import velvane

ROOT = pathlib.Path(__file__).resolve().parent.parent
MISSING = needed.reason_for(modules=["mypy"])
pytestmark = [pytest.mark.unavailable(MISSING)] if MISSING else []


@pytest.fixture(scope="module")
def stub_path(tmp_path_factory):
    """A search path where the stub package is found under the module's own name."""
    path = tmp_path_factory.mktemp("stubs")
    shutil.copytree(ROOT / "velvane-stubs", path / "velvane")
    return path


def mypy(*args, stub_path):
    env = dict(os.environ, MYPYPATH=str(stub_path),
               PYTHONPATH=str(pathlib.Path(velvane.__file__).parent))
    return subprocess.run([sys.executable, "-m", *args], capture_output=True, text=True, env=env,
                          cwd=stub_path)


def test_stubs_match_the_built_module(stub_path):
    allowlist = pathlib.Path(__file__).with_name("stubtest-allowlist.txt")
    result = mypy("mypy.stubtest", "velvane", "--allowlist", str(allowlist), stub_path=stub_path)
    assert result.returncode == 0, result.stdout + result.stderr


def test_typed_example_checks_clean_under_strict(stub_path):
    result = mypy("mypy", "--strict", "--no-incremental", str(ROOT / "examples" / "typed_usage.py"),
                  stub_path=stub_path)
    assert result.returncode == 0, result.stdout + result.stderr
