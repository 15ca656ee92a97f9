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
from Xlib.ext import shape

from processes import DEADLINE, stop, wait_for

CLIENTS = pathlib.Path(__file__).resolve().parent / "clients"


@dataclasses.dataclass(frozen=True)
class Manager:
    """What a window manager of the suite does, so that each table of cases runs under every
    window manager it applies to."""

    wm: bool = True          # a window manager runs at all
    ewmh: bool = True        # announces itself (_NET_SUPPORTING_WM_CHECK) and lists its clients
    iconifies: bool = True   # honours WM_CHANGE_STATE
    maximises: bool = True   # _NET_WM_STATE_MAXIMIZED_VERT and _HORZ
    restacks: bool = True    # raises and lowers a window at its client's request
    desktops: bool = True    # several desktops, switched through _NET_CURRENT_DESKTOP
    shades: bool = False     # _NET_WM_STATE_SHADED
    keeps_above: bool = True  # _NET_WM_STATE_ABOVE
    fullscreens: bool = True  # _NET_WM_STATE_FULLSCREEN
    session_bus: bool = False  # reads its settings over D-Bus (xfconf)
    lists_alone: bool = True  # lists a window while it manages no other
    compositor: str = ""     # a compositing manager run beside it


MANAGERS = {
    "none": Manager(wm=False, ewmh=False, iconifies=False, maximises=False, desktops=False,
                    keeps_above=False, fullscreens=False),
    "openbox": Manager(shades=True),
    "fluxbox": Manager(),
    "icewm": Manager(shades=True),
    # ICCCM alone: no _NET_SUPPORTING_WM_CHECK, no client list; the root's children are frames.
    "twm": Manager(ewmh=False, maximises=False, desktops=False, keeps_above=False,
                   fullscreens=False),
    # A tiling window manager; the suite's windows float (I3_CONFIG), and i3 neither iconifies
    # nor lowers them.
    "i3": Manager(iconifies=False, maximises=False, restacks=False, desktops=False,
                  keeps_above=False),
    "jwm": Manager(shades=True),
    # XFCE's, compositing by itself.
    "xfwm4": Manager(shades=True, session_bus=True, lists_alone=False),
    "openbox+picom": Manager(shades=True, compositor="picom"),
}
TWMRC = """UsePPosition "on"
RandomPlacement
NoGrabServer
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
"""
# i3 tiles a window whose title says "tiled" and floats every other; X core fonts, no bar.
I3_CONFIG = """# i3 config file (v4)
font fixed
focus_follows_mouse no
for_window [all] floating enable
for_window [title="tiled"] floating disable
"""


def reported_frame(window):
    """(left, top, width, height) of a velvane window's corners, as Desktop.frame gives the X
    server's."""
    points = window.get_points()
    return (points.left_top.x, points.left_top.y,
            points.right_bottom.x - points.left_top.x, points.right_bottom.y - points.left_top.y)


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
    """One Xvfb (started with -displayfd, stopped by pid) and optionally a window manager, with
    what it needs beside it: a session bus, a compositing manager."""

    def __init__(self, wm, home, extensions=()):
        self.wm = wm
        self.traits = MANAGERS[wm]
        self._keeper = None
        self.home = home
        self.processes = []
        args = ["Xvfb", "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"]
        for extension in extensions:
            args += ["-extension", extension]
        self.server, number = self._started_reporting(lambda fd: [*args, "-displayfd", str(fd)], "Xvfb")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, HOME=str(home))
        # The sanitizers' preloaded runtime is there for velvane, not for the window managers,
        # session buses and clients of the desktop (xfwm4 and its settings daemon under it
        # were too slow to start on a busy machine).
        for name in ("XAUTHORITY", "LD_PRELOAD"):
            self.env.pop(name, None)
        try:
            self._start_desktop()
        except BaseException:
            self.close()
            raise

    def _start_desktop(self):
        if self.traits.session_bus:
            bus, address = self._started_reporting(
                lambda fd: ["dbus-daemon", "--session", "--nofork", f"--print-address={fd}"], "dbus-daemon")
            self.processes.append(bus)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        if self.traits.wm:
            self.manager = self.spawn(self._wm_command(self.wm))
            wait_for(self.wm_ready, f"{self.wm} to manage the display")
            self.wait_managing()
            # NOTE: fluxbox focuses the window under the pointer when stacking changes; the
            # pointer waits in a corner no test window reaches.
            self.run("xdotool", "mousemove", "1279", "1023")
        if self.traits.compositor:
            compositor = self.spawn(["picom", "--backend", "xrender", "--config", "/dev/null"])
            wait_for(lambda: self._compositing(compositor), "picom to composite the screen")

    def _started_reporting(self, args_for, name):
        """Starts a program that writes one line to the descriptor it is given (its display,
        its address): `args_for(fd)` is its command line. Returns the process and the line."""
        read, write = os.pipe()
        try:
            process = subprocess.Popen(args_for(write), pass_fds=(write,), stderr=subprocess.DEVNULL,
                                       env=getattr(self, "env", None))
        except BaseException:
            os.close(read)
            os.close(write)
            raise
        os.close(write)
        try:
            return process, self._read_line(read, process, name)
        except BaseException:
            stop(process)
            raise
        finally:
            os.close(read)

    @staticmethod
    def _read_line(fd, process, name):
        data = b""
        end = time.monotonic() + DEADLINE
        while not data.endswith(b"\n"):
            ready, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
            if not ready:
                raise RuntimeError(f"{name} did not report where it listens")
            chunk = os.read(fd, 256)
            if not chunk:
                raise RuntimeError(f"{name} exited with {process.wait()} before reporting where it listens")
            data += chunk
        return data.decode().strip()

    def close(self):
        if self._keeper:
            self._keeper.close()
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
        wm = wm.split("+")[0]
        if wm == "twm":
            # Windows go where their program asks, without the pointer placing them.
            (self.home / ".twmrc").write_text(TWMRC)
        if wm == "i3":
            config = self.home / "i3.config"
            config.write_text(I3_CONFIG)
            return [wm, "-c", str(config)]
        if wm == "xfwm4":
            return [wm, "--compositor=on"]
        return [wm]

    def wm_ready(self):
        """The window manager redirects the root's children (it can manage windows), and one
        that speaks EWMH says so."""
        if self.manager.poll() is not None:
            raise AssertionError(f"{self.wm} exited with {self.manager.returncode}")
        if not self._redirect_taken():
            return False
        if not self.traits.ewmh:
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

    def wait_managing(self):
        """Waits until the window manager shows a new window as managed (listed, or given
        WM_STATE by one without EWMH).

        NOTE: openbox names its check window before it takes over map requests, and a window
        mapped in between is never managed. A further probe is mapped each second; all go once
        one is listed, but under xfwm4, which lists no window while it manages only one, the
        listed probe stays for the desktop's life.
        """
        connection = display.Display(self.display)
        probes = []
        try:
            root = connection.screen().root
            end = time.monotonic() + DEADLINE
            while time.monotonic() < end:
                probes.append(root.create_window(0, 0, 10, 10, 0, X.CopyFromParent))
                probes[-1].map()
                connection.sync()
                until = min(end, time.monotonic() + 1.0)
                while time.monotonic() < until:
                    listed = [probe for probe in probes if self.is_shown(probe.id)]
                    if listed:
                        if not self.traits.lists_alone:
                            probes.remove(listed[0])
                            for probe in probes:
                                probe.destroy()
                            connection.sync()
                            self._keeper, connection = connection, None
                        return
                    time.sleep(0.02)
        finally:
            if connection:
                for probe in probes:
                    probe.destroy()
                connection.close()
        raise AssertionError(f"{self.wm} never managed a window")

    def _compositing(self, compositor):
        if compositor.poll() is not None:
            raise AssertionError(f"the compositing manager exited with {compositor.returncode}")
        connection = display.Display(self.display)
        try:
            selection = connection.intern_atom("_NET_WM_CM_S%d" % connection.get_default_screen())
            return connection.get_selection_owner(selection) != X.NONE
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
        if not self.traits.wm:
            return viewable
        if not self.traits.ewmh:
            return viewable and self.wm_state(window) == "Normal"
        return window in self.client_list()

    def client_list(self):
        """The clients the window manager manages, bottom to top: _NET_CLIENT_LIST_STACKING, or
        without EWMH the windows with WM_STATE, each root child's own or the first below it."""
        if not self.traits.ewmh:
            return self._icccm_clients() if self.traits.wm else []
        out = self.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False)
        return [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", out)]

    def _icccm_clients(self):
        connection = display.Display(self.display)
        try:
            wm_state = connection.intern_atom("WM_STATE")

            def client_in(window):
                state = window.get_full_property(wm_state, X.AnyPropertyType)
                if state is not None:
                    return window.id if state.value[0] != 0 else None  # 0: withdrawn
                for child in window.query_tree().children:
                    found = client_in(child)
                    if found:
                        return found
                return None

            children = connection.screen().root.query_tree().children
            return [found for found in map(client_in, children) if found]
        finally:
            connection.close()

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
        """(left, right, top, bottom): how far the frame reaches past the window, from where the
        X server has both; zero for a window that is its own frame."""
        left, top, width, height = self.frame(window)
        out = self.xwininfo(window)
        value = lambda name: int(re.search(name + r":\s+(-?\d+)", out).group(1))
        inner_left, inner_top = value("Absolute upper-left X"), value("Absolute upper-left Y")
        inner_width, inner_height = value("Width"), value("Height")
        return (inner_left - left, left + width - inner_left - inner_width,
                inner_top - top, top + height - inner_top - inner_height)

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

    def shape_mask(self, window, width, height):
        """Which pixels of a root child's (height, width) box its bounding shape keeps (all,
        for an unshaped window): what the screen shows of it."""
        connection = display.Display(self.display)
        try:
            mask = numpy.zeros((height, width), bool)
            target = connection.create_resource_object("window", window)
            for r in target.shape_get_rectangles(shape.SK.Bounding).rectangles:
                mask[max(r.y, 0):r.y + r.height, max(r.x, 0):r.x + r.width] = True
            return mask
        finally:
            connection.close()

    def wm_class(self, window):
        """The two strings of WM_CLASS as xprop reads them (instance, class), or None."""
        out = self.run("xprop", "-id", str(window), "WM_CLASS", check=False)
        match = re.search(r'= "(.*)", "(.*)"$', out.strip())
        return match.groups() if match else None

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
        """_NET_ACTIVE_WINDOW; without EWMH, the window that has the input focus."""
        if not self.traits.ewmh:
            connection = display.Display(self.display)
            try:
                focus = connection.get_input_focus().focus
                return focus if isinstance(focus, int) else focus.id
            finally:
                connection.close()
        out = self.run("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
        match = re.search(r"0x[0-9a-f]+", out)
        return int(match.group(0), 16) if match else None
