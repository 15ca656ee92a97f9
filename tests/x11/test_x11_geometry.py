"""Frame-inclusive geometry against xwininfo, and move and resize read back."""

import pytest

from velvane.geometry import Point, Size
from processes import wait_for

LARGEST = 2147483647


def corners(window):
    points = window.get_points()
    return [(p.x, p.y) for p in (points.left_top, points.right_top, points.right_bottom,
                                 points.left_bottom)]


def rectangle(left, top, width, height):
    return [(left, top), (left + width, top), (left + width, top + height), (left, top + height)]


def test_corners_and_size_are_the_frames(desktop, finder, clients, title):
    tk = clients.tk(title, geometry="300x200+120+90")
    window = finder.get_window_by_title(title)
    left, top, width, height = wait_for(lambda: desktop.frame(tk.id), "the frame")
    assert corners(window) == rectangle(left, top, width, height)
    size = window.get_size()
    assert (size.width, size.height) == (width, height)
    extents = desktop.frame_extents(tk.id)
    assert (width, height) == (300 + extents[0] + extents[1], 200 + extents[2] + extents[3])


@pytest.mark.parametrize("corner", [(200, 150), (0, 0), (640, 480)], ids=["inside", "origin", "centre"])
def test_move_reads_back_exactly(desktop, finder, clients, title, corner):
    tk = clients.tk(title)
    window = finder.get_window_by_title(title)
    window.move(Point(*corner))
    wait_for(lambda: corners(window)[0] == corner, f"the frame at {corner}")
    assert desktop.frame(tk.id)[:2] == corner


def test_resize_sets_the_outer_size_and_keeps_the_corner(desktop, finder, clients, title):
    tk = clients.tk(title)
    window = finder.get_window_by_title(title)
    before = corners(window)[0]
    window.resize(Size(420, 330))
    wait_for(lambda: (window.get_size().width, window.get_size().height) == (420, 330), "the new size")
    assert desktop.frame(tk.id) == (*before, 420, 330)


def test_size_limits_are_the_hints_plus_the_frame(desktop, finder, clients, title):
    tk = clients.tk(title, min_size=(150, 100), max_size=(600, 500))
    window = finder.get_window_by_title(title)
    left, right, top, bottom = desktop.frame_extents(tk.id)
    minimum, maximum = window.get_min_size(), window.get_max_size()
    assert (minimum.width, minimum.height) == (150 + left + right, 100 + top + bottom)
    assert (maximum.width, maximum.height) == (600 + left + right, 500 + top + bottom)


def test_no_size_hints_give_the_defaults(finder, clients, title):
    clients.bare("--wm-name", title.encode().hex())
    window = finder.get_window_by_title(title)
    minimum, maximum = window.get_min_size(), window.get_max_size()
    assert (minimum.width, minimum.height) == (1, 1)
    assert (maximum.width, maximum.height) == (LARGEST, LARGEST)


def test_negative_corners_pass_as_they_are(plain, plain_finder, plain_clients, title):
    tk = plain_clients.tk(title)
    window = plain_finder.get_window_by_title(title)
    window.move(Point(-100, -50))
    wait_for(lambda: corners(window)[0] == (-100, -50), "the window past the screen's corner")
    assert plain.frame(tk.id)[:2] == (-100, -50)
