"""A capture made while every answer of the compositor comes late.

    late_answers.py TITLE

Run as a program (velvane holds the interpreter lock while it waits, so the parent's relay
could not pass a message meanwhile), connected through the parent's relay
(wayland_reliability.Relay). It finds TITLE's window and captures it, prints "ready" and waits
for a line on its standard input while the parent arms the relay with its delay, then captures
the window again. It prints one JSON object a line: the first capture's middle pixel, then the
second capture's outcome and the seconds it took.
"""

import json
import sys
import time

import velvane
from wayland_desktop import centre
from wayland_reliability import found


def say(**fields):
    print(json.dumps(fields), flush=True)


def main(title):
    window = found(velvane.get_finder(), title)
    say(centre=centre(window.get_screenshot()))
    print("ready", flush=True)
    sys.stdin.readline()
    start = time.monotonic()
    try:
        window.get_screenshot()
        outcome = "returned"
    except Exception as error:  # noqa: BLE001 - reported, the parent judges it
        outcome = f"{type(error).__name__}: {error}"
    say(outcome=outcome, seconds=time.monotonic() - start)


if __name__ == "__main__":
    main(sys.argv[1])
