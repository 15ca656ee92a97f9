"""Private X desktops for the tests: an Xvfb, a window manager, client windows and the X tools."""

import dataclasses
import os
import pathlib
import re
import select
import subprocess
import sys
import time

import numpy
from Xlib import X, display

from processes import DEADLINE, stop, wait_for

CLIENTS = pathlib.Path(__file__).resolve().parent / "clients"
# Window managers that speak ICCCM alone: no _NET_SUPPORTING_WM_CHECK, no client list.
ICCCM_ONLY = ("twm",)
TWMRC = """UsePPosition "on"
RandomPlacement
NoGrabServer
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
"""
# i3 tiles every window but those whose title says "floating"; X core fonts, no bar.
I3_CONFIG = """# i3 config file (v4)
font fixed
focus_follows_mouse no
for_window [title="floating"] floating enable
"""


def wait_steady(predicate, what, hold=0.5, timeout=DEADLINE):
    """Waits until `predicate` has held for `hold` seconds in a row: a window manager may still
    be acting on an earlier request when the state it asked for first shows."""
    end = time.monotonic() + timeout
    since = None
    while True:
        now = time.monotonic()
        if not predicate():
            since = None
        elif since is None:
            since = now
        elif now - since >= hold:
            return
        if now > end:
            raise AssertionError(f"timed out waiting for {what} to hold")
        time.sleep(0.02)


@dataclasses.dataclass
class Client:
    process: subprocess.Popen
    id: int

    @property
    def pid(self):
        return self.process.pid

    def tell(self, line):
        """Sends a command line to a client that reads them (tk_window.py)."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()


class Desktop:
    """One Xvfb (started with -displayfd, stopped by pid) and optionally a window manager."""

    def __init__(self, wm, home, extensions=()):
        self.wm = wm
        self.home = home
        self.processes = []
        read, write = os.pipe()
        args = ["Xvfb", "-displayfd", str(write), "-noreset", "-nolisten", "tcp",
                "-screen", "0", "1280x1024x24"]
        for extension in extensions:
            args += ["-extension", extension]
        self.server = subprocess.Popen(args, pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        try:
            self.display = ":" + self._read_display(read)
        finally:
            os.close(read)
        self.env = dict(os.environ, DISPLAY=self.display, HOME=str(home))
        self.env.pop("XAUTHORITY", None)
        if wm != "none":
            self.manager = self.spawn(self._wm_command(wm))
            wait_for(self.wm_ready, f"{wm} to manage the display")
            # NOTE: fluxbox focuses the window under the pointer when stacking changes; the
            # pointer waits in a corner no test window reaches.
            self.run("xdotool", "mousemove", "1279", "1023")

    def _read_display(self, fd):
        data = b""
        end = time.monotonic() + DEADLINE
        while not data.endswith(b"\n"):
            ready, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
            if not ready:
                self.server.kill()
                self.server.wait()
                raise RuntimeError("Xvfb did not report its display")
            chunk = os.read(fd, 64)
            if not chunk:
                raise RuntimeError("Xvfb exited before reporting its display")
            data += chunk
        return data.decode().strip()

    def close(self):
        for process in reversed(self.processes):
            stop(process)
        stop(self.server)

    def spawn(self, args, **kwargs):
        process = subprocess.Popen(args, env=self.env, stderr=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def run(self, *args, check=True):
        result = subprocess.run(args, env=self.env, capture_output=True, text=True, errors="replace",
                                timeout=DEADLINE)
        if check and result.returncode != 0:
            raise AssertionError(f"{args} failed: {result.stderr}")
        return result.stdout

    def _wm_command(self, wm):
        if wm == "twm":
            # Windows go where their program asks, without the pointer placing them.
            (self.home / ".twmrc").write_text(TWMRC)
        if wm == "i3":
            config = self.home / "i3.config"
            config.write_text(I3_CONFIG)
            return [wm, "-c", str(config)]
        return [wm]

    def wm_ready(self):
        """The window manager redirects the root's children (it can manage windows), and one
        that speaks EWMH says so."""
        if self.manager.poll() is not None:
            raise AssertionError(f"{self.wm} exited with {self.manager.returncode}")
        if not self._redirect_taken():
            return False
        if self.wm in ICCCM_ONLY:
            return True
        result = subprocess.run(["wmctrl", "-m"], env=self.env, capture_output=True, timeout=DEADLINE)
        return result.returncode == 0

    def _redirect_taken(self):
        # Read from the root's attributes (every client's event masks together): trying to
        # select the redirect ourselves would hold it for a moment, and a window manager
        # starting then would take itself for the second one and quit.
        connection = display.Display(self.display)
        try:
            masks = connection.screen().root.get_attributes().all_event_masks
            return bool(masks & X.SubstructureRedirectMask)
        finally:
            connection.close()

    # Clients.

    def _client(self, args):
        process = self.spawn(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = process.stdout.readline()
        if not line:
            raise AssertionError(f"{args[1:2]} did not start")
        client = Client(process, int(line))
        wait_for(lambda: self.is_shown(client.id), f"window {client.id:#x} to be shown")
        return client

    def tk(self, title, colour="#ff0000", geometry="300x200+100+100", min_size=None, max_size=None):
        args = [sys.executable, str(CLIENTS / "tk_window.py"), title, colour, geometry]
        if min_size:
            args += ["--min", "%dx%d" % min_size]
        if max_size:
            args += ["--max", "%dx%d" % max_size]
        return self._client(args)

    def bare(self, *options):
        return self._client([sys.executable, str(CLIENTS / "bare_window.py"), *options])

    def program(self, args, title):
        """An X program whose window is found by its exact title."""
        process = self.spawn(args, stdout=subprocess.DEVNULL)
        found = wait_for(lambda: self.search(title), f"{args[0]} titled {title!r}")
        client = Client(process, found[0])
        wait_for(lambda: self.is_shown(client.id), f"window {client.id:#x} to be shown")
        return client

    def close_client(self, client):
        self.processes.remove(client.process)
        stop(client.process)

    # The X tools' view of the desktop.

    def search(self, title):
        out = self.run("xdotool", "search", "--name", "^" + re.escape(title) + "$", check=False)
        return [int(line) for line in out.split()]

    def is_shown(self, window):
        viewable = "IsViewable" in self.run("xwininfo", "-id", str(window), check=False)
        if self.wm == "none":
            return viewable
        if self.wm in ICCCM_ONLY:
            return viewable and self.wm_state(window) == "Normal"
        return window in self.client_list()

    def client_list(self):
        """_NET_CLIENT_LIST_STACKING, bottom to top."""
        out = self.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False)
        return [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", out)]

    # NOTE: wmctrl -l crashes (SIGSEGV) on this system as soon as a Tk window is mapped, so
    # titles and pids are read per window with xdotool.
    def window_name(self, window):
        return self.run("xdotool", "getwindowname", str(window)).rstrip("\n")

    def window_pid(self, window):
        out = self.run("xdotool", "getwindowpid", str(window), check=False).strip()
        return int(out) if out else 0

    def stacked_top_down(self, *windows):
        """The given windows, top-most first, by where X stacks their frames (xwininfo lists
        the root's children top-most first)."""
        frames = {self.top_level(window): window for window in windows}
        out = self.run("xwininfo", "-root", "-children")
        listed = [int(v, 16) for v in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M)]
        return [frames[frame] for frame in listed if frame in frames]

    def top_level(self, window):
        """The window's ancestor that is a child of the root: its frame, or itself."""
        while True:
            out = self.run("xwininfo", "-children", "-id", str(window))
            parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1), 16)
            if "(the root window)" in out.split("Parent window id:")[1].splitlines()[0]:
                return window
            window = parent

    def frame(self, window):
        """(left, top, width, height) of the window's frame, border included: xwininfo gives
        the border's outer corner but the size inside the border."""
        out = self.run("xwininfo", "-id", str(self.top_level(window)))
        value = lambda name: int(re.search(name + r":\s+(-?\d+)", out).group(1))
        border = value("Border width")
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"),
                value("Width") + 2 * border, value("Height") + 2 * border)

    def frame_extents(self, window):
        out = self.run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS", check=False)
        found = re.findall(r"\d+", out.split("=")[-1]) if "=" in out else []
        return tuple(map(int, found)) if found else (0, 0, 0, 0)

    def xwininfo(self, window):
        return self.run("xwininfo", "-id", str(window), check=False)

    def net_wm_state(self, window):
        return self.run("xprop", "-id", str(window), "_NET_WM_STATE", check=False)

    def screen_pixels(self, left, top, width, height):
        """What the screen shows in a rectangle, as a (height, width, 3) RGB array."""
        connection = display.Display(self.display)
        try:
            root = connection.screen().root
            data = root.get_image(left, top, width, height, X.ZPixmap, 0xFFFFFFFF).data
        finally:
            connection.close()
        return numpy.frombuffer(data, numpy.uint8).reshape(height, width, 4)[:, :, 2::-1]

    def wm_state(self, window):
        out = self.run("xprop", "-id", str(window), "WM_STATE", check=False)
        match = re.search(r"window state: (\w+)", out)
        return match.group(1) if match else None

    def current_desktop(self):
        return self._cardinal(self.run("xprop", "-root", "_NET_CURRENT_DESKTOP", check=False))

    def window_desktop(self, window):
        """_NET_WM_DESKTOP; 0xFFFFFFFF for a window on every desktop."""
        return self._cardinal(self.run("xprop", "-id", str(window), "_NET_WM_DESKTOP", check=False))

    @staticmethod
    def _cardinal(out):
        match = re.search(r"= (\d+)", out)
        return int(match.group(1)) if match else None

    def active_window(self):
        out = self.run("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
        match = re.search(r"0x[0-9a-f]+", out)
        return int(match.group(0), 16) if match else None
