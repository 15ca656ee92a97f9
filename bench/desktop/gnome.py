"""The benchmark's GNOME rows: velvane under a headless GNOME Shell through its extension, beside
`gdbus call ... org.velvane.Windows.List` (the same listing from the tool a user has, a whole
process) and one bare D-Bus round trip to the extension from Python's Gio (the floor every
velvane call stands on).

Each velvane row is compared with the listing peer in the same round; answers are checked
against the shell's own (the test suite's probe extension).
"""

import contextlib
import json
import pathlib
import subprocess
import sys

from compositor_rows import missing_reason, time_rounds, velvane_finder
from compositor_rows import table as rows_table
from contenders import Row, expect

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "tests"), str(ROOT / "tests" / "wayland"), str(ROOT / "tests" / "gnome")]

from gnome_desktop import GnomeShell  # noqa: E402
from wayland_desktop import centre, rgb  # noqa: E402

TOOLS = ["gnome-shell", "dbus-daemon", "gdbus", "foot"]
LISTING_PEER = "gdbus call org.velvane.Windows.List"
ROUND_TRIP = "one D-Bus call to the extension (Gio)"
# The interface version velvane's extension answers, as its metadata gives it.
VERSION = json.loads((ROOT / "gnome" / "extension" / "metadata.json").read_text())["version"]
SIZE = (960, 540)
CAPTURE = f"capture {SIZE[0]}x{SIZE[1]}"
COLOUR = "3366cc"
ORDER = ["round trip", "windows", "titles", "find_title", "geometry", CAPTURE]


def open_desktop(shell, count):
    """`count` foot windows, the first opened being the one searched for, and a GTK window of
    a known colour and frame size on top for the geometry and the captures."""
    titles = [f"velvane bench {n:03d} ✓" for n in range(count)]
    for title in titles:
        shell.foot(title)
    captured = shell.gtk("velvane bench capture", COLOUR, f"{SIZE[0]}x{SIZE[1]}")
    shell.raise_window(captured.title)
    return titles, captured


def top_level_titles(shell):
    return [w["title"] for w in shell.windows() if w["type"] in ("NORMAL", "DIALOG", "MODAL_DIALOG", "UTILITY")]


def rows_for(shell, finder, titles, captured):
    expected = top_level_titles(shell)
    expect(sorted(expected) == sorted(titles + [captured.title]), "the shell lists other windows")
    frame = shell.window(captured.title)["frame"]
    searched = titles[0]
    window = finder.get_window_by_title(captured.title)

    def check_titles(answer):
        expect(list(answer) == expected, "the titles differ from the shell's stacking")

    def gdbus():
        return subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell",
                               "--object-path", "/org/velvane/Windows",
                               "--method", "org.velvane.Windows.List"],
                              env=shell.env, capture_output=True, check=True, timeout=10).stdout

    return [
        Row("windows", LISTING_PEER, gdbus,
            lambda out: expect(searched.removesuffix(" ✓").encode() in out, "gdbus lists another desktop"),
            kind="process"),
        Row("round trip", ROUND_TRIP, lambda: shell.velvane("Version"),
            lambda answer: expect(answer == (VERSION,), "the extension answers another version")),
        Row("windows", "velvane get_all_windows", finder.get_all_windows,
            lambda found: expect(len(found) == len(expected), "another number of windows"),
            check_after=True),
        Row("titles", "velvane get_all_titles", finder.get_all_titles, check_titles),
        Row("find_title", "velvane get_window_by_title",
            lambda: finder.get_window_by_title(searched),
            lambda found: expect(found.get_title() == searched, "another window found"),
            check_after=True),
        Row("geometry", "velvane get_size", window.get_size,
            lambda size: expect((size.width, size.height) == tuple(frame[2:]), "another size")),
        Row(CAPTURE, "velvane get_screenshot", window.get_screenshot,
            lambda image: expect(image.shape == (frame[3], frame[2], 3) and centre(image) == rgb(COLOUR),
                                 "the capture is not the window's frame in its colour")),
    ]



def run(args, count, workdir):
    """One headless GNOME Shell with `count` foot windows and the GTK one: (series, reason)
    where reason says why the GNOME rows could not run, or is empty."""
    reason = missing_reason(TOOLS)
    if reason:
        return [], reason
    with contextlib.closing(GnomeShell(workdir)) as shell:
        shell.hide_overview()
        titles, captured = open_desktop(shell, count)
        try:
            finder = velvane_finder(args.module_dir, shell)
        except Exception as error:  # whatever stops velvane, say so in the table
            return [], f"velvane: {type(error).__name__}: {error}"
        rows = rows_for(shell, finder, titles, captured)
        peer, measured = rows[0], rows[1:]
        return time_rounds(args, {row.operation: peer for row in measured}, measured, ORDER), ""


def table(count, series, reason):
    return rows_table(f"### GNOME: headless GNOME Shell 50, velvane's extension, {count} foot windows "
                      "and one GTK window", "gdbus listing", series, reason)
