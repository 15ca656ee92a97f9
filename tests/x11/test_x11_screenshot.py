"""Captures: shape, known colours, covered, minimised, hidden and shaded windows, and the
plain-server path."""

import numpy
import pytest

import velvane
from velvane.geometry import Point
from x11_desktop import Desktop, wait_steady
from processes import wait_for

RED = (255, 0, 0)


def centre_of_client(desktop, window, client_id):
    """The pixel in the middle of the client area, in screenshot coordinates."""
    left, right, top, bottom = desktop.frame_extents(client_id)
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


# Clients that paint only when exposed: their window has no image until they redraw it.
EXPOSE_PAINTERS = {
    "tk": lambda clients, title: clients.tk(title, colour="#ff0000"),
    "xterm": lambda clients, title: clients.program(
        ["xterm", "-T", title, "-bg", "red", "-fg", "red", "-geometry", "40x12+100+100"], title),
}


def hidden(desktop, window):
    return "IsViewable" not in desktop.xwininfo(window)


@pytest.mark.needs("iconifies")
@pytest.mark.parametrize("painter", EXPOSE_PAINTERS)
def test_a_minimised_window_is_captured_in_its_colours_and_iconified_again(
        desktop, finder, clients, title, painter):
    client = EXPOSE_PAINTERS[painter](clients, title)
    window = finder.get_window_by_title(title)
    y, x = centre_of_client(desktop, window, client.id)
    size = window.get_size()
    for _ in range(2):
        window.set_minimize(True)
        wait_for(lambda: desktop.wm_state(client.id) == "Iconic" and hidden(desktop, client.id),
                 "the iconic state")
        image = window.get_screenshot()
        assert image.shape == (size.height, size.width, 3)
        assert tuple(image[y, x]) == RED
        # Iconified again before the call returned: a restore at once is not undone by the
        # window manager's late iconify.
        window.set_minimize(False)
        wait_steady(lambda: desktop.wm_state(client.id) == "Normal" and not hidden(desktop, client.id),
                    "the window restored")


@pytest.fixture(scope="module")
def undamaged(tmp_path_factory):
    """openbox on a server without DAMAGE, where nothing reports a window's drawing."""
    desktop = Desktop("openbox", tmp_path_factory.mktemp("undamaged"), ("DAMAGE",))
    assert "DAMAGE" not in desktop.run("xdpyinfo").split()
    yield desktop
    desktop.close()


def test_without_damage_a_minimised_window_is_still_captured_in_its_colours(undamaged, title,
                                                                           monkeypatch):
    monkeypatch.setenv("DISPLAY", undamaged.display)
    tk = undamaged.tk(title, colour="#ff0000")
    try:
        window = velvane.get_finder().get_window_by_title(title)
        y, x = centre_of_client(undamaged, window, tk.id)
        window.set_minimize(True)
        wait_for(lambda: undamaged.wm_state(tk.id) == "Iconic" and hidden(undamaged, tk.id),
                 "the iconic state")
        assert tuple(window.get_screenshot()[y, x]) == RED
        wait_steady(lambda: undamaged.wm_state(tk.id) == "Iconic" and hidden(undamaged, tk.id),
                    "the window iconified again")
    finally:
        undamaged.close_client(tk)


@pytest.mark.needs("desktops")
def test_a_window_on_another_desktop_is_captured_and_sent_back(desktop, finder, clients, title):
    tk = clients.tk(title, colour="#ff0000")
    window = finder.get_window_by_title(title)
    y, x = centre_of_client(desktop, window, tk.id)
    size = window.get_size()
    desktop.run("xdotool", "set_desktop_for_window", str(tk.id), "1")
    # NOTE: openbox and fluxbox mark the window Iconic a while after they hide it.
    wait_steady(lambda: desktop.window_desktop(tk.id) == 1 and hidden(desktop, tk.id),
                "the window on desktop 1", hold=1.5)
    left, top, width, height = desktop.frame(tk.id)
    points = window.get_points()
    assert (points.left_top.x, points.left_top.y, points.right_bottom.x, points.right_bottom.y) \
        == (left, top, left + width, top + height)
    image = window.get_screenshot()
    # Back on its desktop before the call returned: the next call meets the window where it
    # was, and the window manager's late move cannot undo that call.
    window.to_foreground()
    assert image.shape == (size.height, size.width, 3)
    assert tuple(image[y, x]) == RED
    wait_steady(lambda: desktop.current_desktop() == 1 and desktop.active_window() == tk.id
                and not hidden(desktop, tk.id), "the window activated on its desktop")


def test_a_window_its_application_withdrew_is_valid_and_not_captured(desktop, finder, clients, title):
    tk = clients.tk(title, colour="#ff0000")
    window = finder.get_window_by_title(title)
    tk.tell("withdraw")
    wait_for(lambda: hidden(desktop, tk.id) and tk.id not in desktop.client_list(), "the withdrawal")
    assert window.is_valid()
    with pytest.raises(RuntimeError, match="its application does not show it"):
        window.get_screenshot()
    assert hidden(desktop, tk.id)
    tk.tell("show")
    wait_for(lambda: not hidden(desktop, tk.id), "the window shown again")
    y, x = centre_of_client(desktop, window, tk.id)
    wait_for(lambda: tuple(window.get_screenshot()[y, x]) == RED, "the window's red again")


@pytest.mark.needs("shades")
def test_a_shaded_window_is_its_title_bar(desktop, finder, clients, title):
    tk = clients.tk(title, colour="#ff0000", geometry="300x200+100+100")
    window = finder.get_window_by_title(title)
    unshaded = desktop.frame(tk.id)
    desktop.run("wmctrl", "-i", "-r", str(tk.id), "-b", "add,shaded")
    wait_steady(lambda: desktop.frame(tk.id)[3] < unshaded[3] / 2, "the shaded frame")
    left, top, width, height = desktop.frame(tk.id)
    points = window.get_points()
    assert (points.left_top.x, points.left_top.y, points.right_bottom.x, points.right_bottom.y) \
        == (left, top, left + width, top + height)
    assert window.get_size().height == height
    image = window.get_screenshot()
    assert image.shape == (height, width, 3)
    # Every pixel the frame's shape keeps (xfwm4 cuts its corners away) is the screen's.
    shown = desktop.shape_mask(desktop.top_level(tk.id), width, height)
    assert shown.sum() > 0.99 * width * height
    assert (image[shown] == desktop.screen_pixels(left, top, width, height)[shown]).all()
    desktop.run("wmctrl", "-i", "-r", str(tk.id), "-b", "remove,shaded")
    wait_steady(lambda: desktop.frame(tk.id) == unshaded, "the unshaded frame")
    assert window.get_size().height == unshaded[3]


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
