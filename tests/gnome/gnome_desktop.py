"""A headless GNOME Shell for the tests, on a private session bus, runtime folder and home, with
velvane's extension and the suite's own probe extension installed and enabled before it starts,
and the clients a test opens on it (foot, a GTK 3 window, xterm through XWayland).

The probe (tests/gnome/shell_extension) is the tests' own view of the shell: `windows()` is what
the shell itself says of its windows, top-most first, to check velvane's answers against.

Both extensions are installed in the form the build made for the shell under test (the ES-module
one from GNOME Shell 45 on, the legacy one before), as velvane's own zip for that shell holds it;
the shell, its bus and the tools that must match it run in its release's root (tests/releases.py).
"""

import json
import os
import pathlib
import shutil
import subprocess
import sys

from gi.repository import Gio, GLib

import releases
from processes import DEADLINE, stop, wait_for
from wayland_desktop import SESSION, Compositor

# Prints "WIDTH HEIGHT" and the window's own ZPixmap bytes (BGRX) of the client window titled
# argv[1], found below the shell's frame window, which has the same title.
X_CLIENT_PIXELS = r"""
import sys
from Xlib import X, display

title = sys.argv[1]
connection = display.Display()
pending = [connection.screen().root]
while pending:
    window = pending.pop()
    if window.get_wm_name() == title and (window.get_wm_class() or ("",))[0] != "mutter-x11-frames":
        geometry = window.get_geometry()
        image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
        sys.stdout.buffer.write(f"{geometry.width} {geometry.height}\n".encode() + image.data)
        sys.exit(0)
    pending.extend(window.query_tree().children)
sys.exit(f"XWayland has no client window titled {title!r}")
"""

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("VELVANE_BUILD_DIR", ROOT / "build"))
# The shell under test's version, (50, 5); None where its root has no gnome-shell.
SHELL_VERSION = releases.version("gnome-shell")


def form_for_shell(made):
    """Of the two forms the build made in `made` (modules/, legacy/), the one whose metadata lists
    the major of the shell under test (the newest form where there is no shell)."""
    major = str(SHELL_VERSION[0]) if SHELL_VERSION else None
    for form in ("modules", "legacy"):
        try:
            listed = json.loads((made / form / "metadata.json").read_text())["shell-version"]
        except OSError:
            continue
        if major is None or major in listed:
            return made / form
    return made / "modules"


# The source of velvane's extension, and the forms the build made of it and of the tests' own.
VELVANE_SOURCE = ROOT / "gnome" / "extension"
VELVANE_EXTENSION = form_for_shell(BUILD / "gnome" / "extension")
PROBE_EXTENSION = form_for_shell(BUILD / "tests" / "gnome" / "shell_extension")
SCREEN = (1280, 720)
# What the shell and its XWayland must not inherit besides the other desktops' variables: the
# session's buses, and the settings of the user running the tests.
PRIVATE = SESSION + ("DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS", "GSETTINGS_BACKEND",
                     "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE")


def uuid_of(folder):
    return json.loads((folder / "metadata.json").read_text())["uuid"]


class GnomeShell(Compositor):
    """gnome-shell --headless on a 1280x720 virtual monitor, inside a dbus-daemon of its own
    whose address is also the system bus's (the shell wants one). `extensions` are folders
    copied into the private home and listed in `enabled-extensions` (through a keyfile settings
    backend) before the shell starts; `enabled` (default: all of them) says which are enabled."""

    name = "gnome-shell"

    def __init__(self, home, extensions=(VELVANE_EXTENSION, PROBE_EXTENSION), enabled=None):
        self.extensions = list(extensions)
        self.enabled = [uuid_of(f) for f in (self.extensions if enabled is None else enabled)]
        self.bus_daemon = None
        self.bus = None
        super().__init__(home)

    def command(self):
        for name in PRIVATE:
            self.env.pop(name, None)
        for name in ("WLR_BACKENDS", "WLR_RENDERER", "WLR_LIBINPUT_NO_DEVICES"):
            self.env.pop(name, None)
        self._install_extensions()
        self._start_bus()
        self.env.update(GSETTINGS_BACKEND="keyfile", XDG_SESSION_TYPE="wayland",
                        XDG_CURRENT_DESKTOP="GNOME", DBUS_SESSION_BUS_ADDRESS=self.address,
                        DBUS_SYSTEM_BUS_ADDRESS=self.address)

        # XWayland puts its socket there and refuses a folder that anyone could have made.
        x11 = pathlib.Path("/tmp/.X11-unix")
        if not x11.exists():
            x11.mkdir()
            x11.chmod(0o1777)
        return self.shell_command()

    def shell_command(self):
        return ["gnome-shell", "--headless", "--wayland", "--virtual-monitor",
                f"{SCREEN[0]}x{SCREEN[1]}", "--wayland-display", "wayland-gnome"]

    def restart(self):
        """Stops the shell and starts another on the same bus, home and socket name (its
        clients end with the first); returns once the new one answers."""
        stop(self.process)
        self.process = subprocess.Popen(releases.command(self.shell_command()), env=self.env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.wait_ready()

    def _install_extensions(self):
        installed = self.home / ".local" / "share" / "gnome-shell" / "extensions"
        installed.mkdir(parents=True)
        for folder in self.extensions:
            shutil.copytree(folder, installed / uuid_of(folder))
        settings = pathlib.Path(self.env["XDG_CONFIG_HOME"]) / "glib-2.0" / "settings"
        settings.mkdir(parents=True)
        listed = ", ".join(f"'{uuid}'" for uuid in self.enabled)
        # NOTE: the keyfile backend rewrites the whole file from what its process last read, so
        # a key the shell sets on its own at start (its welcome dialog's version, the default
        # app folders) could undo a test's `gsettings set` made meanwhile. Set here, the shell
        # leaves them, and writes nothing of its own.
        (settings / "keyfile").write_text(
            f"[org/gnome/shell]\nenabled-extensions=[{listed}]\n"
            "welcome-dialog-last-shown-version='999'\n"
            "[org/gnome/desktop/app-folders]\nfolder-children=@as []\n"
            # NOTE: the hot corner's barrier holds a pointer that starts at 0,0 at the left
            # edge, so the suite's first click would land there and open the overview.
            "[org/gnome/desktop/interface]\nenable-animations=false\nenable-hot-corners=false\n")

    def _start_bus(self):
        socket = self.runtime / "bus"
        self.bus_daemon = subprocess.Popen(releases.command(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address=unix:path={socket}"]),
            env=self.env, stdout=subprocess.DEVNULL, stderr=self.log)
        self.address = f"unix:path={socket}"
        wait_for(lambda: self._bus_answers(socket), "the shell's private dbus-daemon")

    def _bus_answers(self, socket):
        if self.bus_daemon.poll() is not None:
            raise AssertionError(f"dbus-daemon exited with {self.bus_daemon.returncode}")
        if not socket.is_socket():
            return False
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        return True

    def wait_ready(self):
        # The probe answers once the shell has started and enabled the extensions.
        wait_for(self._probe_answers, "GNOME Shell to start and enable its extensions",
                 timeout=3 * DEADLINE)
        environment = json.loads(self.probe("Environment")[0])
        self.x_display, self.xauthority = environment["DISPLAY"], environment["XAUTHORITY"]
        # As a session does once its shell runs: programs the bus starts (GNOME Shell 48's
        # Extensions service, which gnome-extensions asks) reach the shell's displays.
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "UpdateActivationEnvironment", GLib.Variant("(a{ss})", ({
                               "WAYLAND_DISPLAY": self.env["WAYLAND_DISPLAY"],
                               "DISPLAY": self.x_display, "XAUTHORITY": self.xauthority},)),
                           None, Gio.DBusCallFlags.NONE, int(DEADLINE * 1000), None)

    def _probe_answers(self):
        if self.process.poll() is not None:
            raise AssertionError(f"gnome-shell exited with {self.process.returncode}: {self.log_text()}")
        try:
            self.probe("Windows")
            return True
        except GLib.Error:
            return False

    def call(self, path, interface, method, args=None, signature=None, timeout=DEADLINE):
        """One call to the shell, answered within `timeout` seconds; raises GLib.Error."""
        reply = self.bus.call_sync("org.gnome.Shell", path, interface, method,
                                   GLib.Variant(signature, args) if signature else None,
                                   None, Gio.DBusCallFlags.NONE, int(timeout * 1000), None)
        return reply.unpack()

    def probe(self, method, args=None, signature=None):
        return self.call("/org/velvane/TestProbe", "org.velvane.TestProbe", method, args, signature)

    def velvane(self, method, args=None, signature=None):
        """A call to velvane's extension directly, as another program of the session could."""
        return self.call("/org/velvane/Windows", "org.velvane.Windows", method, args, signature)

    def windows(self):
        """Every window the shell stacks, top-most first, as the shell itself says (the probe's
        JSON objects); not the override-redirect ones, which it keeps out of that order (GNOME
        Shell 43 keeps one of its own, titled gnome-shell, above everything)."""
        return [w for w in json.loads(self.probe("Windows")[0]) if not w["overrideRedirect"]]

    def window(self, title):
        """The shell's description of the window with exactly this title, or None."""
        return next((w for w in self.windows() if w["title"] == title), None)

    def raise_window(self, title):
        """Activates the window through the shell itself, not velvane; returns once it is on top."""
        self.probe("Raise", (title,), "(s)")
        wait_for(lambda: self.windows()[0]["title"] == title, f"the shell to raise {title!r}")

    def change(self, title, change):
        """Changes the window's state through the shell itself, not velvane: "minimize",
        "unminimize", "maximize", "unmaximize", "above", "unabove", "fullscreen", "unfullscreen"."""
        self.probe("Change", (title, change), "(ss)")

    def click(self, x, y):
        """A click of the primary button at (x, y), from a pointer of the shell's own seat."""
        self.probe("Click", (x, y), "(ii)")

    def click_window(self, title):
        """A click at the centre of the window titled `title`, once the shell shows its picture
        there: the shell moves a window's frame a moment before its picture, and a click goes
        where the picture is."""
        x, y, width, height = self.window(title)["frame"]
        point = (x + width // 2, y + height // 2)
        wait_for(lambda: self.probe("WindowAt", point, "(ii)")[0] == title,
                 f"the shell to show {title!r} at {point}")
        self.click(*point)

    def colour_at(self, x, y):
        """The colour the shell shows on the screen at (x, y), "rrggbb"."""
        return self.probe("ColourAt", (x, y), "(ii)")[0]

    def wait_shown(self, title, colour):
        """Raises the window through the shell and returns once the screen shows `colour` at
        its frame's centre: the shell has composited what the client drew."""
        self.raise_window(title)

        def shown():
            x, y, width, height = self.window(title)["frame"]
            return self.colour_at(x + width // 2, y + height // 2) == colour

        wait_for(shown, f"the shell to show {title!r} in #{colour}")

    def hide_overview(self):
        """Leaves the overview the shell starts in, once its start-up has ended (it shows the
        overview only then)."""
        def hidden():
            state = json.loads(self.probe("Environment")[0])
            if state["startingUp"]:
                return False
            if state["overview"]:
                self.probe("HideOverview")
                return False
            return True

        wait_for(hidden, "the shell to end its start-up and leave the overview")

    def velvane_env(self):
        return dict(super().velvane_env(), DBUS_SESSION_BUS_ADDRESS=self.address)

    def listing(self):
        """The windows' ids (an id outlives a change of title)."""
        return sorted(w["id"] for w in self.windows())

    def wait_mapped(self, client):
        shown = wait_for(lambda: self._shown(client), f"GNOME Shell to show {client.title!r}")
        client.window_id = shown["id"]
        return client

    def _shown(self, client):
        if client.process.poll() is not None:
            raise AssertionError(f"{client.title!r} exited with {client.process.returncode}")
        found = self.window(client.title)
        # A window has its size and place once the client drew its first frame at them, and the
        # shell shows it once it holds that frame.
        drawn = found and found["frame"][2] > 0 and found["buffer"][2] > 0 and found["painted"]
        return found if drawn else None

    def xterm(self, title, colour="3366cc"):
        """xterm through the shell's XWayland, at its display and with its Xauthority file, its
        page one colour whose red and blue differ."""
        env = {k: v for k, v in self.env.items() if k != "WAYLAND_DISPLAY"}
        env.update(DISPLAY=self.x_display, XAUTHORITY=self.xauthority)
        client = self.spawn(["xterm", "-bg", f"#{colour}", "-T", title, "-e", "sleep", "infinity"],
                            title, colour, env=env, stdout=subprocess.DEVNULL)
        return self.wait_mapped(client)

    def x_client_pixels(self, title):
        """The X11 client window titled `title` as XWayland holds it: an RGB array of its own
        pixels (without the title bar the shell draws around it)."""
        import numpy

        # NOTE: python-xlib keeps the event codes of every display it opened in one table of
        # its class, so a connection to XWayland in this process would break a later one to a
        # server whose extensions number their events otherwise (the X11 suite's Xvfb): the
        # read happens in a process of its own.
        env = {k: v for k, v in self.env.items() if k != "WAYLAND_DISPLAY"}
        env.update(DISPLAY=self.x_display, XAUTHORITY=self.xauthority)
        read = subprocess.run([sys.executable, "-c", X_CLIENT_PIXELS, title], env=env,
                              capture_output=True, timeout=DEADLINE)
        if read.returncode != 0:
            raise AssertionError(read.stderr.decode(errors="replace").strip())
        header, data = read.stdout.split(b"\n", 1)
        width, height = (int(side) for side in header.split())
        pixels = numpy.frombuffer(data, numpy.uint8).reshape(height, width, 4)
        return pixels[:, :, 2::-1].copy()

    def close(self):
        try:
            super().close()
        finally:
            if self.bus:
                self.bus.close_sync(None)
            if self.bus_daemon:
                stop(self.bus_daemon)
