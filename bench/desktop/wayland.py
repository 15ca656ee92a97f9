"""The benchmark's Wayland rows: velvane under a headless sway, beside `swaymsg -t get_tree` (the
listing sway's own client gives) and `grim -T <identifier>` (a capture of one window), both
whole processes, as a user of those tools would run them.

No C reference runs here: each velvane row is compared with the peer a user would otherwise
run, in the same round.
"""

import contextlib
import json
import pathlib
import re
import subprocess
import sys

import numpy as np

import report
from compositor_rows import missing_reason, time_rounds, velvane_finder
from compositor_rows import table as rows_table
from contenders import Row, expect

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "tests"), str(ROOT / "tests" / "wayland")]

from wayland_desktop import Sway, rgb  # noqa: E402

TOOLS = ["sway", "swaymsg", "foot", "grim"]
LISTING_PEER = "swaymsg -t get_tree"
CAPTURE_PEER = "grim -T <identifier>"
CAPTURE = "capture 1280x720"
COLOUR = "3366cc"
ORDER = ["windows", "titles", "find_title", CAPTURE]


def ppm_pixels(data):
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    return np.frombuffer(data, np.uint8, offset=header.end())[:width * height * 3].reshape(
        height, width, 3)


def focus_order(node):
    """Views' titles as sway's focus lists order them, most recently focused first."""
    children = {c["id"]: c for c in node.get("nodes", []) + node.get("floating_nodes", [])}
    ordered = [children.pop(i) for i in node.get("focus", []) if i in children]
    titles = [node["name"]] if "shell" in node else []
    for child in ordered + list(children.values()):
        titles += focus_order(child)
    return titles


def centre_is_colour(image):
    height, width = image.shape[:2]
    return tuple(image[height // 2, width // 2]) == rgb(COLOUR)


def open_desktop(sway, count):
    """`count` foot windows, the first opened being the one searched for (listed last), and a
    focused one of 1280×720 with a known colour for the captures."""
    titles = [f"velvane bench {n:03d} ✓" for n in range(count)]
    for title in titles:
        sway.foot(title)
    captured = sway.foot("velvane bench capture", COLOUR)
    sway.command_on(captured.con_id, "floating enable, resize set 1280 px 720 px, "
                                     "move absolute position 0 px 0 px")
    return titles, captured


def rows_for(sway, finder, titles, captured):
    expected = focus_order(sway.tree())
    expect(sorted(expected) == sorted(titles + [captured.title]), "sway lists other windows")
    identifier = sway.view(captured.title)["foreign_toplevel_identifier"]
    searched = titles[0]
    window = finder.get_window_by_title(captured.title)

    def check_titles(answer):
        expect(list(answer) == expected, "the titles differ from sway's focus order")

    def check_image(image):
        expect(centre_is_colour(image), "the capture does not show the window's colour")

    def swaymsg():
        return subprocess.run(["swaymsg", "-t", "get_tree", "--raw"], env=sway.env,
                              capture_output=True, check=True).stdout

    def grim():
        # grim waits for the window's next frame; bounded, so a window that never draws
        # again fails the row instead of hanging the run.
        return subprocess.run(["grim", "-T", identifier, "-t", "ppm", "-"], env=sway.env,
                              capture_output=True, check=True, timeout=10).stdout

    return [
        Row("windows", LISTING_PEER, swaymsg,
            lambda out: check_titles(focus_order(json.loads(out))), kind="process"),
        Row("windows", "velvane get_all_windows", finder.get_all_windows,
            lambda found: expect(len(found) == len(expected), "another number of windows"),
            check_after=True),
        Row("titles", "velvane get_all_titles", finder.get_all_titles, check_titles),
        Row("find_title", "velvane get_window_by_title",
            lambda: finder.get_window_by_title(searched),
            lambda found: expect(found.get_title() == searched, "another window found"),
            check_after=True),
        Row(CAPTURE, CAPTURE_PEER, grim, lambda out: check_image(ppm_pixels(out)),
            kind="process"),
        Row(CAPTURE, "velvane get_screenshot", window.get_screenshot, check_image),
    ]



def run(args, count, workdir):
    """One headless sway with `count` windows: (series, reason) where reason says why the
    Wayland rows could not run, or is empty."""
    reason = missing_reason(TOOLS)
    if reason:
        return [], reason
    with contextlib.closing(Sway(workdir)) as sway:
        titles, captured = open_desktop(sway, count)
        try:
            finder = velvane_finder(args.module_dir, sway)
        except Exception as error:  # whatever stops velvane, say so in the table
            return [], f"velvane: {type(error).__name__}: {error}"
        rows = rows_for(sway, finder, titles, captured)
        peers, measured = rows[:1] + rows[4:5], rows[1:4] + rows[5:]
        peer_of = {row.operation: peers[0] for row in measured}
        peer_of[CAPTURE] = peers[1]
        return time_rounds(args, peer_of, measured, ORDER), ""


def table(count, series, reason):
    def label(operation):
        return "screenshot 1280×720" if operation == CAPTURE else report.operation_label(operation)
    return rows_table(f"### Wayland: headless sway, {count + 1} foot windows", "peer", series, reason,
                      label)
