"""Headless Wayland compositors for the tests, each on a private runtime directory and stopped
by its pid, and client windows that nobody here wrote: foot, a GTK 3 window, and xterm through
XWayland (under sway).

A compositor's `velvane_env()` is what velvane must see in os.environ to reach it; its
`listing()` is what it lists, for a test that shares it to wait until the windows it opened are
gone (`wait_gone`).
"""

import collections
import dataclasses
import json
import os
import pathlib
import re
import select
import subprocess
import sys
import time

import numpy

import releases
from processes import DEADLINE, stop, wait_for

CLIENTS = pathlib.Path(__file__).resolve().parent / "clients"
# wlroots without a display, a GPU or input devices: what a CI machine has.
HEADLESS = {"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
# Variables of the session the tests run in that must not leak into a private compositor or
# its clients; under the sanitizers that includes their preloaded runtime, which is there for
# velvane, not for programs nobody here wrote.
SESSION = ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK", "XAUTHORITY", "I3SOCK",
           "LD_PRELOAD")
# The one sway configuration of the C++ and Python suites (the C++ test has its path from CMake).
SWAY_CONFIG = pathlib.Path(__file__).resolve().parent / "sway.config"


def read_line(stream, timeout=DEADLINE):
    """One line from a child's pipe, stripped, or "" when none comes in time."""
    ready, _, _ = select.select([stream], [], [], timeout)
    return stream.readline().strip() if ready else ""


def rgb(colour):
    """"RRGGBB" as an (r, g, b) tuple."""
    return tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))


def share_of(image, colour):
    """The fraction of the image's pixels that have exactly the colour."""
    return float(numpy.all(image == numpy.array(rgb(colour), numpy.uint8), axis=2).mean())


def centre(image):
    """The image's middle pixel as an (r, g, b) tuple."""
    return tuple(int(v) for v in image[image.shape[0] // 2, image.shape[1] // 2])


def views_of(node):
    """Every view (a container holding a client's window) under a sway tree node."""
    if "shell" in node and node.get("pid") is not None:
        yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from views_of(child)


@dataclasses.dataclass
class Client:
    process: subprocess.Popen
    title: str
    colour: str = ""

    @property
    def pid(self):
        return self.process.pid

    def retitle(self, title):
        """Gives a GTK window a new title ("" clears it); returns once GTK has set it."""
        self.process.stdin.write(title + "\n")
        self.process.stdin.flush()
        if read_line(self.process.stdout) != "retitled":
            raise AssertionError(f"the GTK window {self.title!r} did not take the title {title!r}")
        self.title = title

    def ask(self, change):
        """Has a GTK window ask the compositor itself for a change of state ("maximize",
        "iconify", "fullscreen", "unmaximize", "unfullscreen"); returns once it has read it."""
        self.process.stdin.write(f"!{change}\n")
        self.process.stdin.flush()
        if read_line(self.process.stdout) != "asked":
            raise AssertionError(f"the GTK window {self.title!r} did not ask to {change}")


class Compositor:
    """A headless compositor of our own: a private XDG_RUNTIME_DIR and HOME under `home`."""

    name = ""
    # Whether the compositor is the release's (tests/releases.py), or always this root's.
    released = True

    def __init__(self, home):
        self.home = pathlib.Path(home)
        self.runtime = self.home / "runtime"
        self.runtime.mkdir(mode=0o700)
        self.clients = []
        self.env = {k: v for k, v in os.environ.items() if k not in SESSION}
        self.env.update(HEADLESS, XDG_RUNTIME_DIR=str(self.runtime), HOME=str(self.home),
                        XDG_CONFIG_HOME=str(self.home / "config"), NO_AT_BRIDGE="1")
        self.log = open(self.home / f"{self.name}.log", "wb")
        argv = releases.command(self.command()) if self.released else self.command()
        self.process = subprocess.Popen(argv, env=self.env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        try:
            self.display = wait_for(self._socket, f"{self.name} to offer a Wayland socket")
            self.env["WAYLAND_DISPLAY"] = self.display
            self.wait_ready()
        except BaseException:
            self.close()
            raise

    def command(self):
        raise NotImplementedError

    def wait_ready(self):
        """Returns once the compositor answers clients."""

    def _socket(self):
        if self.process.poll() is not None:
            raise AssertionError(f"{self.name} exited with {self.process.returncode}: {self.log_text()}")
        names = [p.name for p in self.runtime.glob("wayland-*") if p.is_socket()]
        return names[0] if names else None

    def log_text(self):
        self.log.flush()
        return (self.home / f"{self.name}.log").read_text(errors="replace")[-2000:]

    def velvane_env(self):
        """The variables velvane reads to reach this compositor (None: must be unset)."""
        return {"WAYLAND_DISPLAY": self.display, "XDG_RUNTIME_DIR": str(self.runtime),
                "SWAYSOCK": None, "DISPLAY": None}

    def enter(self, monkeypatch):
        """Points os.environ at this compositor for the rest of the test."""
        for name, value in self.velvane_env().items():
            if value is None:
                monkeypatch.delenv(name, raising=False)
            else:
                monkeypatch.setenv(name, value)

    def close(self):
        for client in list(self.clients):
            self.close_client(client)
        stop(self.process)
        self.log.close()

    def listing(self):
        """What the compositor lists now, one entry a window (see wait_gone)."""
        raise NotImplementedError

    def wait_gone(self, before):
        """Returns once the compositor lists no window that `before` (a listing() taken earlier)
        did not have: the windows opened since then have gone."""
        def new():
            return list((collections.Counter(self.listing()) - collections.Counter(before)).elements())

        try:
            wait_for(lambda: not new(), f"{self.name} to stop listing the windows the test opened")
        except AssertionError as error:
            raise AssertionError(f"{error}; still listed: {new()!r}") from None

    def run(self, *args, check=True):
        result = subprocess.run(args, env=self.env, capture_output=True, text=True,
                                errors="replace", timeout=DEADLINE)
        if check and result.returncode != 0:
            raise AssertionError(f"{args} failed: {result.stdout}{result.stderr}")
        return result.stdout

    # Clients.

    def spawn(self, args, title, colour="", env=None, **kwargs):
        process = subprocess.Popen(releases.client(args), env=env or self.env,
                                   stderr=subprocess.DEVNULL, **kwargs)
        client = Client(process, title, colour)
        self.clients.append(client)
        return client

    def close_client(self, client):
        if client in self.clients:
            self.clients.remove(client)
        stop(client.process)

    def foot(self, title, colour="336699", size=None):
        """foot with one background colour, keeping the size it is given (not whole character
        cells), "WIDTHxHEIGHT" in pixels or its own; `sleep` keeps a shell from retitling it."""
        sized = ["--window-size-pixels", size] if size else []
        client = self.spawn(["foot", "-o", f"colors-dark.background={colour}",
                             "-o", f"colors-dark.cursor={colour} {colour}", "-o", "locked-title=yes",
                             "-o", "resize-by-cells=no", *sized,
                             "--title", title, "sleep", "infinity"],
                            title, colour, stdout=subprocess.DEVNULL)
        return self.wait_mapped(client)

    def gtk(self, title, colour="cc3311", size="320x240"):
        env = dict(self.env, GDK_BACKEND="wayland")
        client = self.spawn([sys.executable, str(CLIENTS / "gtk_window.py"), title, colour, size],
                            title, colour, env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True)
        if read_line(client.process.stdout) != "drawn":
            raise AssertionError(f"the GTK window {title!r} did not draw itself")
        return self.wait_mapped(client)

    def wait_mapped(self, client):
        raise NotImplementedError

    # The screen, as the compositor shows it.

    def screen(self, options=()):
        """The whole layout as a (height, width, 3) RGB array, through wlr-screencopy, or what
        grim's `options` pick ("-T", a window's foreign-toplevel identifier: its content)."""
        data = subprocess.run(["grim", *options, "-t", "ppm", "-"], env=self.env, capture_output=True,
                              timeout=DEADLINE, check=True).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        width, height = int(header.group(1)), int(header.group(2))
        pixels = numpy.frombuffer(data, numpy.uint8, offset=header.end())
        return pixels[:width * height * 3].reshape(height, width, 3)

    def shows(self, colour, at_least=400):
        """Whether at least `at_least` pixels of the screen have the colour."""
        found = numpy.all(self.screen() == numpy.array(rgb(colour), numpy.uint8), axis=2)
        return int(found.sum()) >= at_least


class Sway(Compositor):
    """sway with the suites' config (sway.config: a 1280x1024 output, title bars, XWayland on
    demand); its IPC socket is SWAYSOCK, placed by us in the private runtime directory."""

    name = "sway"

    def command(self):
        self.swaysock = str(self.runtime / "sway-ipc.sock")
        self.env["SWAYSOCK"] = self.swaysock
        return ["sway", "--config", str(SWAY_CONFIG)]

    def wait_ready(self):
        wait_for(lambda: self._answers(), "sway to answer on its IPC socket")

    def _answers(self):
        if self.process.poll() is not None:
            raise AssertionError(f"sway exited with {self.process.returncode}: {self.log_text()}")
        return self.run("swaymsg", "-t", "get_version", check=False) != ""

    def velvane_env(self):
        return dict(super().velvane_env(), SWAYSOCK=self.swaysock)

    def swaymsg(self, *args):
        out = self.run("swaymsg", "--raw", *args, check=False)
        return json.loads(out)

    def command_on(self, con_id, command):
        """Runs a sway command on one view; fails the test with sway's error."""
        for answer in self.swaymsg(f"[con_id={con_id}] {command}"):
            if not answer.get("success"):
                raise AssertionError(f"sway refused {command!r}: {answer.get('error')}")

    def tree(self):
        return self.swaymsg("-t", "get_tree")

    def views(self):
        return list(views_of(self.tree()))

    def listing(self):
        """The views' container ids (a view's id outlives any change of its title)."""
        return sorted(view["id"] for view in self.views())

    def view(self, title):
        """The view with exactly this title, or None."""
        return next((v for v in self.views() if v.get("name") == title), None)

    def wait_mapped(self, client):
        view = wait_for(lambda: self._mapped(client), f"sway to map {client.title!r}")
        client.con_id = view["id"]
        return client

    def _mapped(self, client):
        if client.process.poll() is not None:
            raise AssertionError(f"{client.title!r} exited with {client.process.returncode}")
        view = self.view(client.title)
        # NOTE: sway shows a new view's title bar (every view has one here) once the client has
        # drawn its first frame; a resize sent before that frame can be undone by it.
        return view if view and view["deco_rect"]["height"] > 0 else None

    def x_display(self):
        """The X display of sway's XWayland, as sway gives it to the programs it starts."""
        if not hasattr(self, "_x_display"):
            path = self.home / "x-display"
            self.run("swaymsg", "exec", f"printf %s \"$DISPLAY\" > {path}.part && mv {path}.part {path}")
            self._x_display = wait_for(lambda: path.exists() and path.read_text(), "sway's DISPLAY")
        return self._x_display

    def xterm(self, title):
        """xterm through XWayland; XWayland starts on its first client."""
        env = {k: v for k, v in self.env.items() if k not in ("WAYLAND_DISPLAY", "SWAYSOCK")}
        env["DISPLAY"] = self.x_display()
        client = self.spawn(["xterm", "-T", title, "-e", "sleep", "infinity"], title, env=env,
                            stdout=subprocess.DEVNULL)
        return self.wait_mapped(client)

    def float(self, client):
        """Makes the client's view floating (velvane moves and resizes only floating views)."""
        self.command_on(client.con_id, "floating enable")
        wait_for(lambda: self.view(client.title)["type"] == "floating_con",
                 f"{client.title!r} to float")
        return client


class Labwc(Compositor):
    """labwc with its built-in defaults (no IPC: a window is known to be mapped when the
    screen shows its colour and the compositor lists its title)."""

    name = "labwc"

    def command(self):
        config = self.home / "labwc"
        config.mkdir()
        return ["labwc", "--config-dir", str(config)]

    def wait_mapped(self, client):
        wait_for(lambda: self._drawn(client), f"labwc to show {client.title!r}")
        return client

    def _drawn(self, client):
        if client.process.poll() is not None:
            raise AssertionError(f"{client.title!r} exited with {client.process.returncode}")
        # The empty screen is black: a black window shows before it is mapped.
        return self.shows(client.colour) and client.title in self._titles()

    def listing(self):
        """The windows' titles (labwc tells nothing else of them)."""
        return sorted(self._titles())

    def _titles(self):
        """The titles the compositor announces, read by a finder of its own."""
        import velvane

        saved = {name: os.environ.get(name) for name in self.velvane_env()}
        try:
            for name, value in self.velvane_env().items():
                if value is None:
                    os.environ.pop(name, None)
                else:
                    os.environ[name] = value
            return velvane.get_finder().get_all_titles()
        finally:
            for name, value in saved.items():
                if value is None:
                    os.environ.pop(name, None)
                else:
                    os.environ[name] = value


class Weston(Compositor):
    """weston on its headless backend: a compositor that offers no toplevel protocol."""

    name = "weston"
    released = False

    def command(self):
        return ["weston", "--backend=headless", "--socket=wayland-velvane", "--idle-time=0"]

    def wait_mapped(self, client):
        raise NotImplementedError("weston lists no windows to its clients")

    def listing(self):
        return []
