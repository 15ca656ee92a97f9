"""One call while the compositor dies under it, then every call, then the finder dropped.

    compositor_death.py CALL TITLE

Run as a program (the parent test survives whatever happens here), connected through the
parent's relay (wayland_reliability.Relay). It finds TITLE's window and captures it, prints
"ready" and waits for a line on its standard input while the parent arms the relay, then makes
CALL ("get_all_windows" or "get_screenshot"), during which the compositor is killed, then every
call of CALLS. It prints one JSON object a line: the first capture's middle pixel, each call's
outcome, and the descriptors still open at the end that were not before the finder.
"""

import gc
import json
import os
import sys

import velvane
from leakcheck import open_descriptors
from finder_calls import every_call
from wayland_desktop import centre

# Every call of a finder and its window, by name.
CALLS = every_call("velvane")


def say(**fields):
    print(json.dumps(fields), flush=True)


def outcome(call, finder, window):
    try:
        call(finder, window)
    except Exception as error:  # noqa: BLE001 - reported, the parent judges it
        return f"{type(error).__name__}: {error}"
    return "returned"


def main(moment, title):
    before = open_descriptors()
    finder = velvane.get_finder()
    window = finder.get_window_by_title(title)
    say(centre=centre(window.get_screenshot()))
    print("ready", flush=True)
    sys.stdin.readline()
    say(call=moment, outcome=outcome(CALLS[moment], finder, window))
    for name, call in CALLS.items():
        say(call=name, outcome=outcome(call, finder, window))
    del finder, window
    gc.collect()
    left = {fd: name for fd, name in open_descriptors().items() if before.get(fd) != name}
    say(descriptors_left=left)


if __name__ == "__main__":
    main(*sys.argv[1:])
