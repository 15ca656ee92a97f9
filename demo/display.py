"""A private virtual display: Xvfb on a free display number, with openbox managing it."""

import contextlib
import os
import shutil
import subprocess
import time


@contextlib.contextmanager
def private_display(window_manager="openbox"):
    read, write = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-noreset", "-nolisten", "tcp",
         "-screen", "0", "1280x800x24"],
        pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    previous = os.environ.get("DISPLAY")
    os.environ["DISPLAY"] = f":{number}"
    manager = None
    try:
        if window_manager and shutil.which(window_manager):
            manager = subprocess.Popen([window_manager], stderr=subprocess.DEVNULL)
            wait_for_window_manager()
        yield os.environ["DISPLAY"]
    finally:
        if manager:
            manager.terminate()
            manager.wait()
        server.terminate()
        server.wait()
        if previous is None:
            del os.environ["DISPLAY"]
        else:
            os.environ["DISPLAY"] = previous


def wait_for_window_manager(timeout=5.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                               capture_output=True, text=True)
        if "window id" in probe.stdout:
            return
        time.sleep(0.02)
    raise RuntimeError("the window manager did not start")
