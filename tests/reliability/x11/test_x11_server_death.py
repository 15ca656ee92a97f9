"""The X server killed under a live finder and live windows: every call raises RuntimeError
and the process lives on (it runs in a child, so a crash fails the test, not the run)."""

import os
import pathlib
import subprocess
import sys

from x11_reliability import X11_TESTS

HERE = pathlib.Path(__file__).resolve().parent


def test_every_call_raises_runtime_error_after_the_server_died():
    path = os.pathsep.join([str(HERE), str(X11_TESTS), *sys.path])
    result = subprocess.run([sys.executable, str(HERE / "server_death.py"), "openbox"],
                            env=dict(os.environ, PYTHONPATH=path), capture_output=True,
                            text=True, timeout=120)
    lines = result.stdout.splitlines()
    assert result.returncode == 0, result.stdout + result.stderr
    assert len(lines) == 20
    assert all("lost its connection to the X server" in line or "cannot open the X display" in line
               for line in lines), result.stdout
