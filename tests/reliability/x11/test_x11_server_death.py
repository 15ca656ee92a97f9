"""The X server killed under a live finder and live windows: every call raises RuntimeError
and the process lives on (it runs in a child, so a crash fails the test, not the run)."""

import os
import pathlib
import subprocess
import sys

import velvane
from server_death import CALLS
from x11_reliability import X11_TESTS

HERE = pathlib.Path(__file__).resolve().parent


def test_every_call_raises_runtime_error_after_the_server_died():
    path = os.pathsep.join([str(HERE), str(X11_TESTS), *sys.path])
    result = subprocess.run([sys.executable, str(HERE / "server_death.py"), "openbox"],
                            env=dict(os.environ, PYTHONPATH=path), capture_output=True,
                            text=True, timeout=120)
    lines = result.stdout.splitlines()
    assert result.returncode == 0, result.stdout + result.stderr
    assert [line.split(":")[0] for line in lines] == list(CALLS), result.stdout
    # The table leaves out only get_os, which asks the kernel, not the server.
    public = {name for kind in (velvane.Finder, velvane.Window) for name in dir(kind)
              if not name.startswith("_")}
    assert public - set(CALLS) == {"get_os"}
    assert all("lost its connection to the X server" in line or "cannot open the X display" in line
               for line in lines), result.stdout
