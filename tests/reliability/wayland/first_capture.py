"""Two threads capture one window at once in a process that has captured nothing before.

    first_capture.py TITLE

Run as a program, so that the capture is its process's first. Prints a JSON list with each
thread's outcome: the image's middle pixel, or the error. Both threads spin until the word to
capture, so whichever captures first, the other waits for the interpreter lock meanwhile and,
asking for it at once (the shortest switch interval), has it whenever the capture lets it go.
"""

import json
import sys
import threading

import velvane
from wayland_desktop import centre


def main(title):
    sys.setswitchinterval(1e-6)
    window = velvane.get_finder().get_window_by_title(title)
    go = []
    outcomes = []

    def capture():
        while not go:
            pass
        try:
            outcomes.append(list(centre(window.get_screenshot())))
        except Exception as error:  # noqa: BLE001 - reported, the parent judges it
            outcomes.append(f"{type(error).__name__}: {error}")

    threads = [threading.Thread(target=capture) for _ in range(2)]
    for thread in threads:
        thread.start()
    go.append(True)
    for thread in threads:
        thread.join()
    print(json.dumps(outcomes), flush=True)


if __name__ == "__main__":
    main(sys.argv[1])
