"""Kills the X server under a live finder and live windows, then calls everything.

Run as a program (the parent test survives whatever happens here): it prints one line per
call as "name: outcome" and exits 0 when every call raised RuntimeError.
"""

import os
import sys
import tempfile

from x11_reliability import XClient, found, settled  # noqa: I001 - puts the X11 harness on the path first

import velvane
from velvane.geometry import Point, Size
from x11_desktop import Desktop


# Every call of the module, by the name each line of the output starts with.
CALLS = {
    "get_all_windows": lambda finder, window: finder.get_all_windows(),
    "get_all_titles": lambda finder, window: finder.get_all_titles(),
    "get_window_by_title": lambda finder, window: finder.get_window_by_title("doomed"),
    "get_window_by_process_id": lambda finder, window: finder.get_window_by_process_id(os.getpid()),
    "is_valid": lambda finder, window: window.is_valid(),
    "get_title": lambda finder, window: window.get_title(),
    "get_process_id": lambda finder, window: window.get_process_id(),
    "get_size": lambda finder, window: window.get_size(),
    "get_points": lambda finder, window: window.get_points(),
    "get_min_size": lambda finder, window: window.get_min_size(),
    "get_max_size": lambda finder, window: window.get_max_size(),
    "get_screenshot": lambda finder, window: window.get_screenshot(),
    "set_minimize": lambda finder, window: window.set_minimize(True),
    "set_fullscreen": lambda finder, window: window.set_fullscreen(True),
    "resize": lambda finder, window: window.resize(Size(50, 50)),
    "move": lambda finder, window: window.move(Point(1, 1)),
    "close": lambda finder, window: window.close(),
    "to_foreground": lambda finder, window: window.to_foreground(),
    "to_background": lambda finder, window: window.to_background(),
    "get_finder": lambda finder, window: velvane.get_finder(),
}


def main(wm):
    with tempfile.TemporaryDirectory() as home:
        desktop = settled(Desktop(wm, home))
        try:
            os.environ["DISPLAY"] = desktop.display
            finder = velvane.get_finder()
            client = XClient(desktop.display)
            client.window("doomed", geometry=(0, 0, 640, 480))
            window = found(finder, "doomed")
            window.get_screenshot()
            desktop.server.kill()
            desktop.server.wait()
            failures = 0
            for name, call in CALLS.items():
                try:
                    call(finder, window)
                    outcome = "returned"
                except RuntimeError as error:
                    outcome = "RuntimeError " + str(error)
                except Exception as error:  # noqa: BLE001 - reported, then failed on
                    outcome = f"{type(error).__name__} {error}"
                failures += not outcome.startswith("RuntimeError")
                print(f"{name}: {outcome}", flush=True)
        finally:
            desktop.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
