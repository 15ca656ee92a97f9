"""Captures through velvane's extension: the window's own pixels in the shape of its frame, also
when another window covers it or it is minimised, checked against the colour the client paints."""

import numpy
import pytest

import velvane
from processes import wait_for
from wayland_desktop import centre, rgb, share_of

COLOUR = "cc3311"


def gtk_window(clients, title, colour=COLOUR):
    clients.gtk(title, colour, "320x240")
    return velvane.get_finder().get_window_by_title(title)


def frame_shape(window):
    size = window.get_size()
    return (size.height, size.width, 3)


def covered(shell, clients, title):
    """Opens a window of another colour over `title` and waits until the shell stacks it above."""
    clients.gtk(f"{title}-cover", "112233", "320x240")
    shell.raise_window(f"{title}-cover")


def minimised(shell, clients, title):
    velvane.get_finder().get_window_by_title(title).set_minimize(True)
    wait_for(lambda: shell.window(title)["minimized"], f"{title!r} to be minimised")


@pytest.mark.parametrize("hidden", [None, covered, minimised], ids=["shown", "covered", "minimised"])
def test_a_gtk_window_is_its_own_colour_in_the_shape_of_its_frame(on_gnome, gnome_clients, title, hidden):
    window = gtk_window(gnome_clients, title)
    if hidden:
        hidden(on_gnome, gnome_clients, title)
    image = window.get_screenshot()
    assert image.dtype == numpy.uint8 and image.shape == frame_shape(window)
    assert centre(image) == rgb(COLOUR)
    # All of it but GTK's header bar and rounded corners.
    assert share_of(image, COLOUR) > 0.7


def test_an_xterm_is_its_own_pixels_under_the_title_bar_the_shell_draws(on_gnome, gnome_clients, title):
    gnome_clients.xterm(title)
    # xterm paints its white page a moment after it is mapped.
    def painted():
        pixels = on_gnome.x_client_pixels(title)
        return [pixels] if centre(pixels) == rgb("ffffff") else None

    own = wait_for(painted, f"xterm {title!r} to paint its page")[0]
    window = velvane.get_finder().get_window_by_title(title)
    image = window.get_screenshot()
    assert image.shape == frame_shape(window)
    title_bar = image.shape[0] - own.shape[0]
    assert title_bar > 0 and image.shape[1] == own.shape[1]
    # The shell composites what X holds a frame later.
    wait_for(lambda: numpy.array_equal(window.get_screenshot()[title_bar:], own),
             "the capture below the title bar to be xterm's own pixels")
    assert share_of(image[:title_bar], "ffffff") < 0.9


def test_a_frame_drawn_beyond_the_surface_is_refused_by_name(on_gnome, gnome_clients, title):
    gnome_clients.foot(title, "336699", "400x300")
    window = velvane.get_finder().get_window_by_title(title)
    with pytest.raises(RuntimeError, match="draws part of its frame outside its surface"):
        window.get_screenshot()
