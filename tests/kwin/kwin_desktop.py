"""A headless KWin for the tests, on a private runtime folder and a private session bus
(dbus-daemon), both started and stopped by pid, with its clients: foot, a GTK 3 window and
xterm through KWin's XWayland. KWin is started as Plasma's session starts it, through
kwin_wayland_wrapper (which listens on the socket, names it itself and restarts kwin_wayland
when it dies), or directly, as `kwin_wayland --socket`. What KWin itself says of its windows comes from a script of the
test's own, which prints its answer into KWin's log.

`velvane_env()` is what velvane must see in os.environ to reach this KWin.
"""

import dataclasses
import itertools
import json
import os
import pathlib
import re
import socket
import struct
import subprocess
import sys

import releases
from processes import DEADLINE, stop, wait_for

CLIENTS = pathlib.Path(__file__).resolve().parent.parent / "wayland" / "clients"
# The session the tests run in must not leak into KWin or its clients; under the sanitizers
# that includes their preloaded runtime, which is there for velvane alone.
SESSION = ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK", "XAUTHORITY", "I3SOCK",
           "DBUS_SESSION_BUS_ADDRESS", "LD_PRELOAD")
SOCKET = "velvane-kwin"
# What a KWin of the tests needs in the desktops' root besides its clients (gdbus runs the
# tests' own scripts).
NEEDS = ["kwin_wayland", "kwin_wayland_wrapper", "Xwayland", "dbus-daemon", "gdbus"]
# How KWin is started: as Plasma's session does, or kwin_wayland alone.
LAUNCHES = ("wrapper", "direct")
# What a release's KWin does otherwise than forky's, by KWin's version, found by trying; the
# tests assert what velvane answers there (KWin's own answer) instead.
#   x11_increments_kept: maximising an X11 client (xterm) keeps its resize increments, so the
#     frame falls short of the output by part of a character cell (1276x719 at 2,0 here);
#   x11_self_maximise_unseen: an xterm that fills the output itself (-maximized) is left
#     unmaximised (maximizeMode 0);
#   x11_script_fullscreen_refused: a script cannot make a maximised xterm fullscreen;
#   x11_class_lowercased: KWin lowercases an X11 client's resourceClass ("xterm" for
#     WM_CLASS's "XTerm"; a Wayland app_id keeps its case).
KWIN_DIFFERENCES = {
    (5, 27): {"x11_increments_kept", "x11_self_maximise_unseen", "x11_script_fullscreen_refused",
              "x11_class_lowercased"},
}


def kwin_differs(what):
    """Whether the release's KWin has the difference `what` of KWIN_DIFFERENCES."""
    version = releases.version("kwin-wayland") or ()
    return what in KWIN_DIFFERENCES.get(tuple(version[:2]), set())


HEADLESS = ["--virtual", "--width", "1280", "--height", "720", "--xwayland", "--no-lockscreen",
            "--no-global-shortcuts", "--no-kactivities"]

# What the tests' own scripts start with: KWin's windows bottom to top as KWin stacks them
# (`stacking()`), a window's own title (`title(w)`), its maximisation (`maximized(w)`, the
# MaximizeMode bits), activating and raising it (`activate(w)`, `raiseWindow(w)`), in each
# KWin's names. Plasma 5's scripts have no maximisation: its getWindowInfo tells it
# (KWin.stacking() fills it in).
PRELUDES = {
    "plasma6": """
function stacking() { return workspace.stackingOrder; }
function title(w) { return w.captionNormal; }
function maximized(w) { return w.maximizeMode; }
function activate(w) { workspace.activeWindow = w; }
function raiseWindow(w) { workspace.raiseWindow(w); }
""",
    "plasma5": """
function stacking() {
    var order = workspace.clientList().slice();
    order.sort(function (a, b) { return a.stackingOrder - b.stackingOrder; });
    return order;
}
function title(w) { return w.caption; }
function maximized(w) { return null; }
function activate(w) { workspace.activeClient = w; }
function raiseWindow(w) { workspace.activeClient = w; workspace.slotWindowRaise(); }
""",
}
# The test's own view of KWin's windows, bottom to top as KWin stacks them; MARK is replaced by
# a fresh number so that each answer is told from an earlier one in the log.
LISTING = """
var order = stacking(), found = [];
for (var i = 0; i < order.length; i++) {
    var w = order[i], f = w.frameGeometry;
    if (w.deleted || !(w.normalWindow || w.dialog)) continue;
    found.push({title: title(w), pid: w.pid, x: f.x, y: f.y, width: f.width,
                height: f.height, min_width: w.minSize.width, min_height: w.minSize.height,
                max_width: w.maxSize.width, max_height: w.maxSize.height, minimized: w.minimized,
                maximized: maximized(w), active: w.active, keepAbove: w.keepAbove,
                fullScreen: w.fullScreen, resourceClass: w.resourceClass,
                xwayland: w.resourceClass === "xterm", uuid: w.internalId.toString()});
}
print("velvane-test MARK " + JSON.stringify(found));
"""


def agree(read, what):
    """Polls `read()`, a pair (velvane's answer, KWin's own), until the two are equal, and fails
    showing both if they never are: KWin may still be placing or activating a new window."""
    try:
        wait_for(lambda: (lambda mine, kwins: mine == kwins)(*read()), what)
    except AssertionError:
        pass
    mine, kwins = read()
    assert mine == kwins, f"{what}: velvane's answer (left) is not KWin's (right)"
    return mine


def listener_of(path):
    """The pid of the process listening on the Unix socket at `path`, None when none does."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        probe.settimeout(1)
        try:
            probe.connect(str(path))
        except OSError:
            return None
        pid, _, _ = struct.unpack("3i", probe.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED,
                                                         struct.calcsize("3i")))
        return pid


@dataclasses.dataclass
class Client:
    process: subprocess.Popen
    title: str

    @property
    def pid(self):
        return self.process.pid


class KWin:
    def __init__(self, home, launch="wrapper"):
        assert launch in LAUNCHES
        self.launch = launch
        self.socket = None
        self.home = pathlib.Path(home)
        self.runtime = self.home / "runtime"
        self.runtime.mkdir(mode=0o700)
        self.clients = []
        self.marks = itertools.count()
        self.env = {k: v for k, v in os.environ.items() if k not in SESSION}
        # Plasma 5's KWin logs a script's print() as a debug message of its scripting.
        self.env.update(XDG_RUNTIME_DIR=str(self.runtime), HOME=str(self.home),
                        XDG_CONFIG_HOME=str(self.home / "config"), NO_AT_BRIDGE="1",
                        QT_LOGGING_RULES="kwin_scripting.debug=true")
        # NOTE: a KWin with no Xwayland scale in its kwinrc writes one as it starts, and that
        # write reconfigures it moments later, which runs every loaded script that is not
        # running: a session's kwinrc has it already, so a script a test loads is started by no
        # one but whoever the test means to start it.
        config = self.home / "config"
        config.mkdir(exist_ok=True)
        (config / "kwinrc").write_text("[Xwayland]\nScale=1\n")
        self.log_path = self.home / "kwin.log"
        self.log = open(self.log_path, "wb")
        self.bus = None
        self.process = None
        self._dialect = None
        try:
            self._start_bus()
            self._start_kwin()
        except BaseException:
            self.close()
            raise

    def _start_bus(self):
        socket = self.runtime / "bus"
        self.bus = subprocess.Popen(releases.command(
                                        ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                         f"--address=unix:path={socket}"]), env=self.env,
                                    stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: self._alive(self.bus, "dbus-daemon") and socket.is_socket(),
                 "the private dbus-daemon to listen")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={socket}"

    def _start_kwin(self):
        # XWayland puts its socket there, and does not start without it.
        x11 = pathlib.Path("/tmp/.X11-unix")
        x11.mkdir(mode=0o1777, exist_ok=True)
        if x11.stat().st_mode & 0o7777 != 0o1777:
            x11.chmod(0o1777)
        # KWin starts this once XWayland is up, with the X display it chose (another X server
        # may hold :0 on this machine).
        told = self.home / "x-display"
        told.unlink(missing_ok=True)
        tell = self.home / "tell-display"
        # The wrapper starts XWayland with an authority file of its own, which X clients need.
        tell.write_text(f'#!/bin/sh\nprintf "%s\\n%s" "$DISPLAY" "$XAUTHORITY" > "{told}.part" && '
                        f'mv "{told}.part" "{told}"\n')
        tell.chmod(0o700)
        if self.launch == "wrapper":
            # The wrapper ignores --socket and takes the first free wayland-N itself.
            self.process = subprocess.Popen(releases.command(["kwin_wayland_wrapper", *HEADLESS,
                                                              str(tell)]),
                                            env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
            self.socket = wait_for(lambda: self._alive(self.process, "kwin_wayland_wrapper") and
                                   self._socket_of(self.process.pid),
                                   "KWin's wrapper to offer a Wayland socket")
        else:
            self.process = subprocess.Popen(releases.command(["kwin_wayland", *HEADLESS, "--socket",
                                                              SOCKET, str(tell)]),
                                            env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
            wait_for(lambda: self._alive(self.process, "kwin_wayland") and (self.runtime / SOCKET).is_socket(),
                     "KWin to offer its Wayland socket")
            self.socket = SOCKET
        self.x_display, self.x_authority = wait_for(
            lambda: self._alive(self.process, "KWin") and told.exists() and told.read_text(),
            "KWin's XWayland to start").split("\n")
        self.env["WAYLAND_DISPLAY"] = self.socket

    def _socket_of(self, pid):
        """The name of the runtime folder's Wayland socket that process `pid` listens on."""
        for path in sorted(self.runtime.glob("wayland-*")):
            if path.is_socket() and listener_of(path) == pid:
                return path.name
        return None

    def kwin_pid(self):
        """The running kwin_wayland's pid: the wrapper's child, or the process itself."""
        if self.launch == "direct":
            return self.process.pid
        children = pathlib.Path(f"/proc/{self.process.pid}/task/{self.process.pid}/children")
        # Its comm, not its exe: a kwin_wayland that got its file capability (cap_sys_nice) is
        # not dumpable, and its exe link cannot be read.
        for pid in map(int, children.read_text().split()):
            if pathlib.Path(f"/proc/{pid}/comm").read_text().strip() == "kwin_wayland":
                return pid
        raise AssertionError("KWin's wrapper runs no kwin_wayland")

    def restart_kwin(self):
        """Stops KWin alone, by its pid, and starts it again on the same bus."""
        stop(self.process)
        self._start_kwin()

    def stop_kwin(self):
        stop(self.process)

    def _alive(self, process, name):
        if process.poll() is not None:
            raise AssertionError(f"{name} exited with {process.returncode}: {self.log_text()}")
        return True

    def log_text(self):
        self.log.flush()
        return self.log_path.read_text(errors="replace")[-3000:]

    def velvane_env(self):
        return {"WAYLAND_DISPLAY": self.socket, "XDG_RUNTIME_DIR": str(self.runtime),
                "DBUS_SESSION_BUS_ADDRESS": self.env["DBUS_SESSION_BUS_ADDRESS"],
                "DISPLAY": None, "SWAYSOCK": None, "VELVANE_BACKEND": None}

    def enter(self, monkeypatch):
        for name, value in self.velvane_env().items():
            if value is None:
                monkeypatch.delenv(name, raising=False)
            else:
                monkeypatch.setenv(name, value)

    def close(self):
        for client in list(self.clients):
            self.close_client(client)
        for process in (self.process, self.bus):
            if process:
                stop(process)
        self.log.close()

    # KWin's own answers.

    def gdbus(self, path, method, *args):
        result = subprocess.run(releases.command(
                                    ["gdbus", "call", "--session", "--timeout", "5", "--dest",
                                     "org.kde.KWin", "--object-path", path, "--method", method,
                                     *args]),
                                env=self.env, capture_output=True, text=True, timeout=DEADLINE)
        if result.returncode != 0:
            raise AssertionError(f"gdbus {method} failed: {result.stderr}")
        return result.stdout.strip()

    def dialect(self):
        """"plasma5" or "plasma6": the scripting of this KWin, from its own version."""
        if self._dialect is None:
            text = self.gdbus("/KWin", "org.kde.KWin.supportInformation")
            self._dialect = "plasma5" if "KWin version: 5." in text else "plasma6"
        return self._dialect

    def script_object(self, script_id):
        """Where KWin offers the script it numbered `script_id`."""
        return f"/{script_id}" if self.dialect() == "plasma5" else f"/Scripting/Script{script_id}"

    def script(self, source):
        """Runs a script of the test's own in KWin, after the prelude of its dialect; what it
        prints after the mark, parsed."""
        mark = f"m{next(self.marks)}"
        path = self.home / f"test-script-{mark}.js"
        path.write_text(PRELUDES[self.dialect()] + source.replace("MARK", mark))
        name = f"velvane-test-{mark}"
        self.log.flush()
        start = self.log_path.stat().st_size
        loaded = self.gdbus("/Scripting", "org.kde.kwin.Scripting.loadScript", str(path), name)
        script_id = int(loaded.strip("(),"))
        try:
            self.gdbus(self.script_object(script_id), "org.kde.kwin.Script.run")
            prefix = f"velvane-test {mark} "
            line = wait_for(lambda: self._logged(prefix, start), "the test's KWin script")
            return json.loads(line.split(prefix, 1)[1])
        finally:
            self.gdbus("/Scripting", "org.kde.kwin.Scripting.unloadScript", name)
            path.unlink()

    def _logged(self, prefix, start):
        """The whole line KWin logged after `start` that holds `prefix`, once it is complete."""
        self.log.flush()
        with open(self.log_path, "rb") as log:
            log.seek(start)
            text = log.read().decode(errors="replace")
        at = text.find(prefix)
        end = text.find("\n", at)
        return text[at:end] if at >= 0 and end >= 0 else None

    def stacking(self):
        """KWin's windows, bottom to top, as KWin itself describes them."""
        windows = self.script(LISTING)
        for window in windows:
            uuid = window.pop("uuid")
            if window["maximized"] is None:
                window["maximized"] = self.maximize_mode(uuid)
        return windows

    def maximize_mode(self, uuid):
        """A window's MaximizeMode bits (horizontal 2, vertical 1) from getWindowInfo."""
        info = self.gdbus("/KWin", "org.kde.KWin.getWindowInfo", uuid)
        mode = 0
        for key, bit in (("maximizeHorizontal", 2), ("maximizeVertical", 1)):
            found = re.search(rf"'{key}': <(\w+)>", info)
            if found and found.group(1) not in ("0", "false"):
                mode |= bit
        return mode

    def window(self, title):
        return next((w for w in self.stacking() if w["title"] == title), None)

    def act(self, title, statement):
        """Runs `statement` in KWin on the window titled `title` (as `w`): a change the desktop
        makes itself, not velvane."""
        done = self.script(f"""
var order = stacking(), done = false;
for (var i = 0; i < order.length; i++) {{
    var w = order[i];
    if (w.deleted || title(w) !== {json.dumps(title)}) continue;
    {statement};
    done = true;
}}
print("velvane-test MARK " + JSON.stringify(done));
""")
        assert done, f"KWin has no window {title!r} to act on"

    def loaded_scripts(self):
        """The objects of the scripts KWin has loaded now (Script<id> under /Scripting)."""
        result = subprocess.run(releases.command(["gdbus", "introspect", "--session", "--dest",
                                                  "org.kde.KWin", "--object-path", "/Scripting"]),
                                env=self.env, capture_output=True,
                                text=True, timeout=DEADLINE, check=True)
        return [line.split()[1] for line in result.stdout.splitlines()
                if line.strip().startswith("node Script")]

    def listing(self):
        return sorted((w["title"], w["pid"]) for w in self.stacking())

    def wait_gone(self, before):
        wait_for(lambda: not (set(self.listing()) - set(before)),
                 "KWin to stop listing the windows the test opened")

    # Clients.

    def spawn(self, args, title, env, **kwargs):
        process = subprocess.Popen(releases.client(args), env=env, stderr=subprocess.DEVNULL, **kwargs)
        client = Client(process, title)
        self.clients.append(client)
        return client

    def close_client(self, client):
        if client in self.clients:
            self.clients.remove(client)
        stop(client.process)

    def wait_mapped(self, client):
        def mapped():
            if client.process.poll() is not None:
                raise AssertionError(f"{client.title!r} exited with {client.process.returncode}")
            return self.window(client.title)
        wait_for(mapped, f"KWin to manage {client.title!r}")
        return client

    def foot(self, title, *options):
        client = self.spawn(["foot", "-o", "locked-title=yes", "--title", title, *options,
                             "sleep", "infinity"],
                            title, self.env, stdout=subprocess.DEVNULL)
        return self.wait_mapped(client)

    def gtk(self, title, size="320x240"):
        env = dict(self.env, GDK_BACKEND="wayland")
        client = self.spawn([sys.executable, str(CLIENTS / "gtk_window.py"), title, "cc3311", size],
                            title, env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        return self.wait_mapped(client)

    def x_env(self):
        """What an X client of KWin's XWayland is started with."""
        env = {k: v for k, v in self.env.items() if k != "WAYLAND_DISPLAY"}
        env["DISPLAY"] = self.x_display
        if self.x_authority:
            env["XAUTHORITY"] = self.x_authority
        return env

    def x_client(self, args):
        """Runs an X program (wmctrl, say) on KWin's XWayland to its end."""
        subprocess.run(releases.client(args), env=self.x_env(), check=True, capture_output=True,
                       timeout=DEADLINE)

    def xterm(self, title, *options):
        env = self.x_env()
        client = self.spawn(["xterm", "-T", title, *options, "-e", "sleep", "infinity"], title, env,
                            stdout=subprocess.DEVNULL)
        return self.wait_mapped(client)
