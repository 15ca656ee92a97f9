"""velvane on Wayland beside the compositor's own tools, on a private headless sway.

    tools/devenv python3.14 bench/desktop/wayland.py [--windows N] [--reps R]

Opens N foot windows, then times velvane's listing, find by title (the last window) and
capture of one window against `swaymsg -t get_tree` (sway's listing over its IPC, a new
process each time) and `grim -T` (a capture of the same toplevel by its identifier). Every
answer is checked: the titles, the found window, the capture's colour. Prints a Markdown table
of the medians.
"""

import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "wayland"))

from wayland_desktop import Sway, rgb  # noqa: E402

COLOUR = "2a7f62"


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--windows", type=int, default=20)
    parser.add_argument("--reps", type=int, default=20)
    parser.add_argument("--module-dir", type=pathlib.Path,
                        default=pathlib.Path(os.environ.get("VELVANE_BUILD_DIR", ROOT / "build")))
    return parser.parse_args(argv)


def median_ms(call, check, reps):
    check(call())
    times = []
    for _ in range(reps):
        start = time.perf_counter_ns()
        answer = call()
        times.append(time.perf_counter_ns() - start)
        check(answer)
    return statistics.median(times) / 1e6


def identifier_of(sway, title):
    view = sway.view(title)
    return view.get("foreign_toplevel_identifier")


def main(argv):
    args = parse_args(argv)
    sys.path.insert(0, str(args.module_dir))
    import velvane

    with tempfile.TemporaryDirectory() as home:
        sway = Sway(home)
        try:
            titles = [f"bench {n}" for n in range(args.windows)]
            for title in titles:
                sway.foot(title, COLOUR)
            for name, value in sway.velvane_env().items():
                if value is None:
                    os.environ.pop(name, None)
                else:
                    os.environ[name] = value
            finder = velvane.get_finder()
            last = titles[-1]
            window = finder.get_window_by_title(last)

            def has_titles(listed):
                assert set(titles) <= set(listed), listed

            def found(w):
                assert w.get_title() == last

            def coloured(image):
                middle = image[image.shape[0] // 2, image.shape[1] // 2]
                assert tuple(int(v) for v in middle) == rgb(COLOUR), middle

            def sway_tree():
                return json.loads(sway.run("swaymsg", "--raw", "-t", "get_tree"))

            def tree_has_titles(tree):
                names = set()
                stack = [tree]
                while stack:
                    node = stack.pop()
                    names.add(node.get("name"))
                    stack += node.get("nodes", []) + node.get("floating_nodes", [])
                assert set(titles) <= names

            rows = [
                ("velvane `get_all_titles()`", median_ms(finder.get_all_titles, has_titles, args.reps)),
                ("velvane `get_window_by_title()` (last)",
                 median_ms(lambda: finder.get_window_by_title(last), found, args.reps)),
                ("`swaymsg -t get_tree` (a process)", median_ms(sway_tree, tree_has_titles, args.reps)),
                ("velvane `get_screenshot()`", median_ms(window.get_screenshot, coloured, args.reps)),
            ]
            identifier = identifier_of(sway, last)
            if identifier and subprocess.run(["grim", "-h"], capture_output=True).returncode == 0:
                def grim():
                    return subprocess.run(["grim", "-T", identifier, "-t", "ppm", "-"], env=sway.env,
                                          capture_output=True, check=True, timeout=5).stdout

                def grim_check(data):
                    assert data.startswith(b"P6"), data[:20]

                # NOTE: grim 1.5's toplevel capture of a window that does not redraw can wait
                # for a frame that never comes; such a row says so instead of a time.
                try:
                    rows.append(("`grim -T` (a process, PPM)", median_ms(grim, grim_check, args.reps)))
                except subprocess.TimeoutExpired:
                    rows.append(("`grim -T` (a process, PPM)", None))
        finally:
            sway.close()
    print(f"| headless sway, {args.windows} foot windows | median ms |")
    print("|---|---|")
    for name, value in rows:
        print(f"| {name} | {'no image within 5 s' if value is None else f'{value:.2f}'} |")


if __name__ == "__main__":
    main(sys.argv[1:])
