"""velvane in a few steps: list the desktop's windows, drive one, capture a covered one.

Runs on $DISPLAY when there is one, otherwise on a private virtual display (Xvfb and
openbox) that it starts and stops itself. Opens three small windows of its own and
closes them at the end.
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import time

import velvane
from velvane.geometry import Point, Size

from display import private_display

CLIENT = pathlib.Path(__file__).with_name("colour_window.py")
COLOURS = {"red": (255, 0, 0), "green": (0, 160, 0), "blue": (0, 0, 255)}


def wait_for(what, check, timeout=5.0):
    """Polls check() until it answers something true; window managers act asynchronously."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            result = check()
        except velvane.exceptions.WindowDoesNotFoundException:
            result = None
        if result:
            return result
        time.sleep(0.02)
    raise TimeoutError(f"gave up waiting for {what}")


def describe(window):
    corners = window.get_points()
    left_top, right_bottom = corners.left_top, corners.right_bottom
    return (f"pid {window.get_process_id():>7}  {left_top.x:>5},{left_top.y:<5} "
            f"{window.get_size().width:>5}x{window.get_size().height:<5} {window.get_title()!r}")


def main():
    finder = velvane.get_finder()
    print(f"velvane on {finder.get_os()}, display {os.environ['DISPLAY']}")

    clients = [subprocess.Popen([sys.executable, CLIENT, f"velvane demo: {name}", name])
               for name in COLOURS]
    try:
        red = wait_for("the demo windows", lambda: len([t for t in finder.get_all_titles()
                                                        if t.startswith("velvane demo:")]) == 3
                       and finder.get_window_by_title("velvane demo: red"))
        print("\nEvery window on the desktop, top-most first:")
        for window in finder.get_all_windows():
            print("  " + describe(window))

        print("\nDriving 'velvane demo: red':")
        red.move(Point(40, 60))
        wait_for("the move", lambda: red.get_points().left_top == Point(40, 60))
        print("  moved     ", red.get_points().left_top)
        red.resize(Size(420, 300))
        wait_for("the resize", lambda: red.get_size() == Size(420, 300))
        print("  resized   ", red.get_size())
        red.set_fullscreen(True)
        wait_for("the maximise", lambda: red.get_size().width > 420)
        print("  maximised ", red.get_size())
        red.set_fullscreen(False)
        wait_for("the restore", lambda: red.get_size() == Size(420, 300))
        print("  restored  ", red.get_size())
        red.set_minimize(True)
        red.set_minimize(False)
        print("  minimised and restored; still valid:", red.is_valid())

        green = finder.get_window_by_title("velvane demo: green")
        green.move(red.get_points().left_top + Point(30, 30))
        green.to_foreground()
        image = red.get_screenshot()
        print(f"\nCaptured the red window under the green one: {image.shape} {image.dtype}, "
              f"centre pixel {tuple(int(c) for c in image[image.shape[0] // 2, image.shape[1] // 2])}")
        path = save_png(image)
        print(f"Wrote the capture to {path}")
    finally:
        for client in clients:
            client.terminate()
            client.wait()


def save_png(image):
    from PIL import Image

    path = pathlib.Path(tempfile.gettempdir()) / "velvane-demo-capture.png"
    Image.fromarray(image).save(path)
    return path


if __name__ == "__main__":
    if os.environ.get("DISPLAY"):
        main()
    else:
        with private_display():
            main()
