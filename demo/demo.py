"""velvane in a few steps: list the desktop's windows, drive one, capture a covered one.

Runs on $DISPLAY when there is one, otherwise on a private virtual display (Xvfb and
openbox) that it starts and stops itself. Opens three small windows of its own and
closes them at the end.
"""

import os
import pathlib
import struct
import subprocess
import sys
import time
import zlib

import velvane
from velvane.geometry import Point, Size

from display import private_display

CLIENT = pathlib.Path(__file__).with_name("colour_window.py")
COLOURS = ["red", "green", "blue"]
RED = (255, 0, 0)


def wait_for(what, check, timeout=5.0):
    """Polls check() until it answers something true; window managers act asynchronously."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            result = check()
        except velvane.exceptions.WindowDoesNotFoundException:
            result = None
        if result is not None and result is not False:
            return result
        time.sleep(0.02)
    raise TimeoutError(f"gave up waiting for {what}")


def describe(window):
    corner, size = window.get_points().left_top, window.get_size()
    return (f"pid {window.get_process_id():>7}  {corner.x:>5},{corner.y:<5} "
            f"{size.width:>5}x{size.height:<5} {window.get_title()!r}")


def all_open(finder):
    titles = [t for t in finder.get_all_titles() if t.startswith("velvane demo:")]
    return len(titles) == len(COLOURS)


def main():
    finder = velvane.get_finder()
    print(f"velvane on {finder.get_os()}, display {os.environ['DISPLAY']}")

    clients = [subprocess.Popen([sys.executable, CLIENT, f"velvane demo: {name}", name])
               for name in COLOURS]
    try:
        wait_for("the demo windows", lambda: all_open(finder))
        red = finder.get_window_by_title("velvane demo: red")
        print("\nEvery window on the desktop, top-most first:")
        for window in finder.get_all_windows():
            print("  " + describe(window))

        print("\nDriving 'velvane demo: red':")
        red.set_minimize(True)
        red.set_minimize(False)
        print("  minimised and restored; still valid:", red.is_valid())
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
        wait_for("the restore", lambda: red.get_size() == Size(420, 300)
                 and red.get_points().left_top == Point(40, 60))
        print("  restored  ", red.get_size())

        green = finder.get_window_by_title("velvane demo: green")
        cover = Point(100, 120)
        green.move(cover)
        green.to_foreground()
        wait_for("the cover", lambda: green.get_points().left_top == cover)
        # The application repaints asynchronously after a window is shown again.
        image = wait_for("the red pixels", lambda: centre_colour(red.get_screenshot()))
        print(f"\nCaptured the red window under the green one: {image.shape} {image.dtype}, "
              f"centre pixel {pixel(image)}")
        print(f"Wrote the capture to {save_png(image)}")
    finally:
        for client in clients:
            client.terminate()
            client.wait()


def pixel(image):
    return tuple(int(c) for c in image[image.shape[0] // 2, image.shape[1] // 2])


def centre_colour(image):
    return image if pixel(image) == RED else None


def save_png(image):
    """Writes an RGB array as a PNG with the standard library alone, so the demo needs no
    imaging package."""
    height, width, _ = image.shape
    rows = b"".join(b"\x00" + image[row].tobytes() for row in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))

    path = pathlib.Path("velvane-demo-capture.png")
    path.write_bytes(b"\x89PNG\r\n\x1a\n"
                     + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(rows))
                     + chunk(b"IEND", b""))
    return f"{path} in the current folder"


if __name__ == "__main__":
    if os.environ.get("DISPLAY"):
        main()
    else:
        with private_display():
            main()
