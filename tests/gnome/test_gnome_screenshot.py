"""Captures through velvane's extension: the window's own pixels in the shape of its frame, also
when another window covers it or it is minimised, checked against the colour the client paints."""

import numpy
import pytest

import velvane
from processes import wait_for
from wayland_desktop import centre, rgb, share_of

# Each client filled with a colour of its own; foot draws its title bar in subsurfaces above
# its main surface, which the shell paints apart from the window; xterm's the shell draws.
CLIENTS = {"gtk": "cc3311", "foot": "336699", "xterm": "3366cc"}


def open_window(shell, clients, kind, title):
    """The client's window, once the shell shows what it drew."""
    if kind == "xterm":
        clients.xterm(title)
    else:
        getattr(clients, kind)(title, CLIENTS[kind], "320x240" if kind == "gtk" else "400x300")
    shell.wait_shown(title, CLIENTS[kind])
    return velvane.get_finder().get_window_by_title(title)


def x_painted(shell, title, colour):
    """XWayland's own pixels of the xterm, once xterm has painted its page (a moment after it is
    mapped)."""
    def painted():
        pixels = shell.x_client_pixels(title)
        return [pixels] if centre(pixels) == rgb(colour) else None

    return wait_for(painted, f"xterm {title!r} to paint its page")[0]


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


@pytest.mark.parametrize("kind", CLIENTS)
@pytest.mark.parametrize("hidden", [None, covered, minimised], ids=["shown", "covered", "minimised"])
def test_a_window_is_its_own_colour_in_the_shape_of_its_frame(on_gnome, gnome_clients, title, kind, hidden):
    window = open_window(on_gnome, gnome_clients, kind, title)
    if hidden:
        hidden(on_gnome, gnome_clients, title)
    image = window.get_screenshot()
    assert image.dtype == numpy.uint8 and image.shape == frame_shape(window)
    colour = CLIENTS[kind]
    assert centre(image) == rgb(colour)
    # All of it but the title bar and rounded corners.
    assert share_of(image, colour) > 0.7
    # The title bar is captured too, not left black.
    assert share_of(image[:8], "000000") < 0.5


def test_an_xterm_is_its_own_pixels_under_the_title_bar_the_shell_draws(on_gnome, gnome_clients, title):
    client = gnome_clients.xterm(title)
    own = x_painted(on_gnome, title, client.colour)
    on_gnome.wait_shown(title, client.colour)
    window = velvane.get_finder().get_window_by_title(title)
    image = window.get_screenshot()
    assert image.shape == frame_shape(window)
    title_bar = image.shape[0] - own.shape[0]
    assert title_bar > 0 and image.shape[1] == own.shape[1]
    # The shell composites what X holds a frame later.
    wait_for(lambda: numpy.array_equal(window.get_screenshot()[title_bar:], own),
             "the capture below the title bar to be xterm's own pixels")
    assert share_of(image[:title_bar], client.colour) < 0.1
