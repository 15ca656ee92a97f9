"""Captures of windows larger than X holds or sends: the real pixels or MemoryError, never a
black image and never a crashed server. An Xvfb of each case's own, since the old behaviour
killed it, and what one case leaves (a redirected window) changes what the next meets."""

import os
import time

import pytest

import velvane
from velvane.geometry import Point, Size
from processes import wait_for
from x11_desktop import Desktop

RED = (255, 0, 0)


@pytest.fixture
def large(tmp_path):
    desktop = Desktop("openbox", tmp_path)
    yield desktop
    desktop.close()


def fresh_finder(desktop):
    """A finder of its own: a new connection sets up its capture again (redirection)."""
    os.environ["DISPLAY"] = desktop.display
    os.environ.pop("XAUTHORITY", None)
    return velvane.get_finder()


def patiently(call):
    """What `call` answers once the server, busy with a huge window's pixels, answers within
    velvane's deadline again."""
    end = time.monotonic() + 60
    while True:
        try:
            return call()
        except RuntimeError as error:
            if "did not answer within" not in str(error) or time.monotonic() > end:
                raise


def red_xterm(desktop, title):
    return desktop.program(["xterm", "-T", title, "-bg", "red", "-fg", "red", "-geometry", "40x12+0+0"],
                           title)


# Below 2 GiB of pixels; above it (24000, 30000); wider than a pixmap can be (33000 and up).
SIDES = [2000, 24000, 30000, 33000, 40000]


# Whether the finder that captures has captured before the resize: its windows are then
# redirected while small, and a window manager's frame may fail to grow past a pixmap's size.
ORDERS = {"resized-then-captured": False, "captured-then-resized": True}


@pytest.mark.parametrize("captured_first", ORDERS.values(), ids=ORDERS.keys())
@pytest.mark.parametrize("side", SIDES, ids=[str(side) for side in SIDES])
def test_a_resized_window_is_captured_in_its_colour_or_refused_and_the_server_lives(
        large, side, captured_first):
    title = f"velvane-large-{side}"
    big = red_xterm(large, title)
    small = large.tk(f"velvane-beside-{side}", colour="#ff0000")
    try:
        finder = fresh_finder(large)
        window = finder.get_window_by_title(title)
        if captured_first:
            window.get_screenshot()
        window.move(Point(0, 0))
        window.resize(Size(side, side))
        wait_for(lambda: patiently(window.get_size).width > side - 50, f"the xterm to be {side} wide")
        if not captured_first:
            # The capture's first call on a connection: redirection of every top-level window.
            finder = fresh_finder(large)
        try:
            image = patiently(finder.get_window_by_title(title).get_screenshot)
        except MemoryError as error:
            assert str(error).startswith("velvane cannot capture a window of "), str(error)
        else:
            left, right, top, bottom = large.frame_extents(big.id)
            height, width = image.shape[:2]
            assert image.shape[:2] == (patiently(window.get_size).height, patiently(window.get_size).width)
            for y, x in [(top + 20, left + 20), ((height + top - bottom) // 2, (width + left - right) // 2),
                         (height - bottom - 20, width - right - 20)]:
                assert tuple(image[y, x]) == RED, (y, x)
            del image
        assert large.server.poll() is None, "the X server died"
        beside = patiently(finder.get_window_by_title(f"velvane-beside-{side}").get_screenshot)
        assert tuple(beside[beside.shape[0] // 2, beside.shape[1] // 2]) == RED
        assert large.server.poll() is None, "the X server died"
    finally:
        if large.server.poll() is None:
            large.close_client(small)
            large.close_client(big)
