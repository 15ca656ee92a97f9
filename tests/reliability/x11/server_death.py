"""Kills the X server under a live finder and live windows, then calls everything.

Run as a program (the parent test survives whatever happens here): it prints one line per
call as "name: outcome" and exits 0 when every call raised RuntimeError.
"""

import os
import sys
import tempfile

from x11_reliability import XClient, found  # noqa: I001 - puts the X11 harness on the path first

import velvane
from finder_calls import every_call
from x11_desktop import Desktop


# Every call of the module, by the name each line of the output starts with.
CALLS = dict(every_call("doomed"),
             get_active_window=lambda finder, window: finder.get_active_window(),
             is_minimized=lambda finder, window: window.is_minimized(),
             is_maximized=lambda finder, window: window.is_maximized(),
             is_active=lambda finder, window: window.is_active(),
             get_class_name=lambda finder, window: window.get_class_name(),
             set_always_on_top=lambda finder, window: window.set_always_on_top(True),
             is_always_on_top=lambda finder, window: window.is_always_on_top(),
             get_finder=lambda finder, window: velvane.get_finder())


def main(wm):
    with tempfile.TemporaryDirectory() as home:
        desktop = Desktop(wm, home)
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
