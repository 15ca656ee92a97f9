"""Captures: shape, known colours, covered and minimised windows, and the plain-server path."""

import numpy
import pytest

from velvane.geometry import Point
from x11_desktop import wait_for

RED = (255, 0, 0)


def centre_of_client(desktop, window, client_id):
    """The pixel in the middle of the client area, in screenshot coordinates."""
    left, right, top, bottom = desktop.frame_extents(client_id) if desktop.wm != "none" else (0,) * 4
    size = window.get_size()
    return (top + (size.height - top - bottom) // 2, left + (size.width - left - right) // 2)


@pytest.mark.parametrize("geometry", ["300x200+100+100", "600x400+50+50"],
                         ids=["get-image", "shared-memory"])
def test_shape_is_the_size_and_the_colour_is_the_window(desktop, finder, clients, title, geometry):
    tk = clients.tk(title, colour="#ff0000", geometry=geometry)
    window = finder.get_window_by_title(title)
    image = window.get_screenshot()
    size = window.get_size()
    assert image.shape == (size.height, size.width, 3)
    assert image.dtype == numpy.uint8 and image.flags.c_contiguous
    y, x = centre_of_client(desktop, window, tk.id)
    wait_for(lambda: tuple(window.get_screenshot()[y, x]) == RED, "the window's red in its image")


def test_a_covered_window_shows_its_own_content(desktop, finder, clients, title):
    tk = clients.tk(title + "-covered", colour="#ff0000", geometry="300x200+100+100")
    window = finder.get_window_by_title(title + "-covered")
    y, x = centre_of_client(desktop, window, tk.id)
    wait_for(lambda: tuple(window.get_screenshot()[y, x]) == RED, "the window's red")
    cover = clients.tk(title + "-cover", colour="#0000ff", geometry="400x300+50+50")
    finder.get_window_by_title(title + "-cover").move(Point(50, 50))
    wait_for(lambda: desktop.stacked_top_down(tk.id, cover.id) == [cover.id, tk.id], "the cover")
    assert tuple(window.get_screenshot()[y, x]) == RED


def test_a_minimised_window_is_captured_and_iconified_again(managed, managed_finder,
                                                            managed_clients, title):
    tk = managed_clients.tk(title, colour="#ff0000")
    window = managed_finder.get_window_by_title(title)
    window.set_minimize(True)
    wait_for(lambda: managed.wm_state(tk.id) == "Iconic", "the iconic state")
    image = window.get_screenshot()
    size = window.get_size()
    assert image.shape == (size.height, size.width, 3)
    wait_for(lambda: managed.wm_state(tk.id) == "Iconic", "the window iconified again")
    assert "IsUnMapped" in managed.xwininfo(tk.id)


def test_without_composite_the_screen_is_read(plain, plain_finder, plain_clients, title):
    plain_clients.bare("--wm-name", title.encode().hex(), "--colour", "00ff00",
                       "--geometry", "640x480+10+10")
    window = plain_finder.get_window_by_title(title)
    wait_for(lambda: tuple(window.get_screenshot()[240, 320]) == (0, 255, 0), "the window's green")
    assert window.get_screenshot().shape == (480, 640, 3)


def test_parts_off_the_screen_are_black(plain, plain_finder, plain_clients, title):
    plain_clients.bare("--wm-name", title.encode().hex(), "--colour", "00ff00",
                       "--geometry", "200x100+10+10")
    window = plain_finder.get_window_by_title(title)
    window.move(Point(-100, 0))
    wait_for(lambda: window.get_points().left_top.x == -100, "the window half off the screen")
    image = window.get_screenshot()
    assert image.shape == (100, 200, 3)
    assert not image[:, :100].any()
    wait_for(lambda: (window.get_screenshot()[:, 100:] == (0, 255, 0)).all(), "the visible half")
