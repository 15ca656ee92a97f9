"""The benchmark's KDE Plasma rows: velvane under a headless KWin (tests/kwin/kwin_desktop.py),
beside two floors, both over the same session bus from this process (GLib's D-Bus): one bare
D-Bus round trip to KWin (org.freedesktop.DBus.Peer.Ping), the floor of a window's reads, which
are one call to KWin's /KWin getWindowInfo; and a bare round of KWin's scripting (a script
that only calls back, loaded, run, answered and unloaded), the floor of the listing and of
everything else, which needs a script of velvane's.

Every velvane answer is checked against KWin's own (a script of the benchmark's own).
"""

import contextlib
import os
import pathlib
import sys

from compositor_rows import missing_reason, time_rounds, velvane_finder
from compositor_rows import table as rows_table
from contenders import Row, expect
from report import operation_label

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "tests"), str(ROOT / "tests" / "kwin")]

from kwin_desktop import NEEDS, KWin  # noqa: E402

TOOLS = NEEDS + ["foot"]
ROUND = "KWin script round (GLib D-Bus)"
PING = "one D-Bus call to KWin (GLib D-Bus Peer.Ping)"
# A window's reads first (their floor is the bare call), then what takes a script round.
READS = ["geometry", "title", "corners"]
ORDER = READS + ["windows", "titles", "find_title", "each_title", "limits"]
LABELS = {"title": "one window's title", "corners": "one window's corners",
          "each_title": "every window's title, one by one", "limits": "one window's minimum size"}
BARE_SCRIPT = 'callDBus("SERVICE", "/org/velvane/Bench", "org.velvane.Bench", "Done", "");\n'
INTERFACE = """<node><interface name="org.velvane.Bench">
<method name="Done"><arg type="s" direction="in"/></method></interface></node>"""


class ScriptRound:
    """One bare round of KWin's scripting: load, run, the script's call back, unload."""

    def __init__(self, kwin, workdir):
        from gi.repository import Gio, GLib
        self.GLib = GLib
        self.bus = Gio.DBusConnection.new_for_address_sync(
            kwin.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
        self.bus.register_object("/org/velvane/Bench", info, self._called, None, None)
        self.path = pathlib.Path(workdir) / "bare-round.js"
        self.path.write_text(BARE_SCRIPT.replace("SERVICE", self.bus.get_unique_name()))
        self.count = 0
        self.answered = False

    def _called(self, connection, sender, path, interface, method, parameters, invocation):
        self.answered = True
        invocation.return_value(None)

    def _call(self, path, interface, method, args, reply):
        GLib = self.GLib
        return self.bus.call_sync("org.kde.KWin", path, interface, method, args,
                                  GLib.VariantType(reply) if reply else None, 0, 3000, None)

    def __call__(self):
        GLib = self.GLib
        self.count += 1
        name = f"velvane-bench-{self.count}"
        loaded = self._call("/Scripting", "org.kde.kwin.Scripting", "loadScript",
                            GLib.Variant("(ss)", (str(self.path), name)), "(i)")
        self.answered = False
        try:
            self._call(f"/Scripting/Script{loaded.unpack()[0]}", "org.kde.kwin.Script", "run", None, None)
            context = GLib.MainContext.default()
            late = GLib.timeout_add(3000, lambda: True)
            timer = GLib.get_monotonic_time()
            while not self.answered and GLib.get_monotonic_time() - timer < 3_000_000:
                context.iteration(True)
            GLib.source_remove(late)
        finally:
            self._call("/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                       GLib.Variant("(s)", (name,)), "(b)")
        return self.answered


class Ping:
    """One bare D-Bus round trip to KWin: Peer.Ping on /KWin, answered by KWin's connection."""

    def __init__(self, bus):
        self.bus = bus

    def __call__(self):
        self.bus.call_sync("org.kde.KWin", "/KWin", "org.freedesktop.DBus.Peer", "Ping", None,
                           None, 0, 3000, None)
        return True


def label(operation):
    return LABELS.get(operation, operation_label(operation))


def rows_for(kwin, finder, titles, bare):
    expected = [w["title"] for w in reversed(kwin.stacking())]
    expect(sorted(expected) == sorted(titles), "KWin lists other windows")
    searched = titles[0]
    frame = next(w for w in kwin.stacking() if w["title"] == searched)
    window = finder.get_window_by_title(searched)

    def check_titles(answer):
        expect(list(answer) == expected, "the titles differ from KWin's stacking, top-most first")

    def check_size(size):
        expect((size.width, size.height) == (frame["width"], frame["height"]),
               "the size differs from KWin's frame")

    def check_corners(points):
        expect((points.left_top.x, points.left_top.y, points.right_bottom.x, points.right_bottom.y)
               == (frame["x"], frame["y"], frame["x"] + frame["width"], frame["y"] + frame["height"]),
               "the corners differ from KWin's frame")

    def check_limits(size):
        expect((size.width, size.height) == (max(1, frame["min_width"]), max(1, frame["min_height"])),
               "the minimum size differs from KWin's")

    return [
        Row("windows", ROUND, bare, lambda answered: expect(answered, "the script never called back")),
        Row("geometry", PING, Ping(bare.bus), lambda answered: expect(answered, "no answer")),
        Row("windows", "velvane get_all_windows", finder.get_all_windows,
            lambda found: expect(len(found) == len(expected), "another number of windows"),
            check_after=True),
        Row("titles", "velvane get_all_titles", finder.get_all_titles, check_titles),
        Row("find_title", "velvane get_window_by_title",
            lambda: finder.get_window_by_title(searched),
            lambda found: expect(found.get_title() == searched, "another window found"),
            check_after=True),
        Row("each_title", "velvane get_title of each get_all_windows",
            lambda: [w.get_title() for w in finder.get_all_windows()], check_titles),
        Row("geometry", "velvane get_size", window.get_size, check_size),
        Row("title", "velvane get_title", window.get_title,
            lambda title: expect(title == searched, "another title")),
        Row("corners", "velvane get_points", window.get_points, check_corners),
        Row("limits", "velvane get_min_size", window.get_min_size, check_limits),
    ]



def run(args, count, workdir):
    """One headless KWin with `count` foot windows: (series, reason) where reason says why the
    KWin rows could not run, or is empty."""
    reason = missing_reason(TOOLS)
    if reason:
        return [], reason
    saved = dict(os.environ)
    try:
        with contextlib.closing(KWin(workdir)) as kwin:
            titles = [f"velvane bench {n:03d} ✓" for n in range(count)]
            for title in titles:
                kwin.foot(title)
            try:
                finder = velvane_finder(args.module_dir, kwin)
            except Exception as error:  # whatever stops velvane, say so in the table
                return [], f"velvane: {type(error).__name__}: {error}"
            rows = rows_for(kwin, finder, titles, ScriptRound(kwin, workdir))
            (bare, ping), measured = rows[:2], rows[2:]
            peers = {row.operation: ping if row.operation in READS else bare for row in measured}
            return time_rounds(args, peers, measured, ORDER, "slow"), ""
    finally:
        os.environ.clear()
        os.environ.update(saved)


def table(count, series, reason):
    return rows_table(f"### KDE Plasma: headless KWin, {count} foot windows", "floor", series,
                      reason, label)
