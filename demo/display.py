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


def wait_for_window_manager(timeout=20.0):
    """Waits until the window manager manages new windows. openbox names its check window a
    moment before it takes over map requests, and a window mapped in between is never managed:
    so a probe window is mapped each second until the window manager lists one."""
    deadline = time.monotonic() + timeout
    while not root_property("_NET_SUPPORTING_WM_CHECK"):
        if time.monotonic() > deadline:
            raise RuntimeError("the window manager did not start")
        time.sleep(0.02)
    probes = []
    try:
        while not root_property("_NET_CLIENT_LIST"):
            if time.monotonic() > deadline:
                raise RuntimeError("the window manager manages no window")
            if not probes or time.monotonic() > probed + 1.0:
                probes.append(subprocess.Popen(["xmessage", "-geometry", "+0+0", "probe"],
                                               stderr=subprocess.DEVNULL))
                probed = time.monotonic()
            time.sleep(0.02)
    finally:
        for probe in probes:
            probe.terminate()
            probe.wait()
    # The demo's listing starts from an empty desktop.
    while root_property("_NET_CLIENT_LIST") and time.monotonic() < deadline:
        time.sleep(0.02)


def root_property(name):
    """Whether the root window's property `name` names at least one window."""
    out = subprocess.run(["xprop", "-root", name], capture_output=True, text=True).stdout
    return "# 0x" in out
