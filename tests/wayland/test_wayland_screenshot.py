"""Captures of a window's own content (ext-image-copy-capture), checked against the colours the
clients paint, also while the window is covered or minimised."""

import numpy
import pytest

import velvane
from wayland_desktop import centre, rgb, share_of
from processes import wait_for

FOOT, GTK, OTHER = "2a7f62", "c04020", "e0c030"


def cover(compositor, clients, window_title):
    """Puts another window over the whole output, so that `window_title` is hidden. Its title
    does not contain `window_title`: under sway the cover, focused last, is listed first."""
    top = clients.foot(window_title.replace("velvane-", "cover-"), OTHER)
    if compositor.name == "sway":
        compositor.command_on(top.con_id, "fullscreen enable")
    else:
        velvane.get_finder().get_window_by_title(top.title).set_fullscreen(True)
    return top


def test_foot_is_captured_in_its_background_colour(on_wlroots, wlroots_clients, title):
    wlroots_clients.foot(title, FOOT)
    image = velvane.get_finder().get_window_by_title(title).get_screenshot()
    assert image.dtype == numpy.uint8 and image.ndim == 3 and image.shape[2] == 3
    assert image.shape[0] > 50 and image.shape[1] > 50
    assert centre(image) == rgb(FOOT)
    assert share_of(image, FOOT) > 0.95


def test_the_gtk_window_is_captured_in_its_colour(on_wlroots, wlroots_clients, title):
    wlroots_clients.gtk(title, GTK, "300x200")
    image = velvane.get_finder().get_window_by_title(title).get_screenshot()
    assert centre(image) == rgb(GTK)
    # GTK draws its own title bar and shadow into the same surface; the body is the colour.
    assert share_of(image, GTK) > 0.5


def test_a_covered_window_is_captured_without_what_covers_it(on_wlroots, wlroots_clients, title):
    wlroots_clients.foot(title, FOOT)
    cover(on_wlroots, wlroots_clients, title)
    wait_for(lambda: not on_wlroots.shows(FOOT), "the window to be covered")
    image = velvane.get_finder().get_window_by_title(title).get_screenshot()
    assert centre(image) == rgb(FOOT)
    assert share_of(image, OTHER) == 0


def test_a_minimised_window_is_captured(on_labwc, labwc_clients, title):
    labwc_clients.foot(title, FOOT)
    window = velvane.get_finder().get_window_by_title(title)
    window.set_minimize(True)
    wait_for(lambda: not on_labwc.shows(FOOT), "labwc to minimise the window")
    image = window.get_screenshot()
    assert centre(image) == rgb(FOOT)
    assert share_of(image, FOOT) > 0.95
    assert not on_labwc.shows(FOOT), "the capture left the window minimised"


@pytest.mark.parametrize("colour", ["000000", "ffffff", "0000ff"], ids=["black", "white", "blue"])
def test_channels_keep_their_order(on_labwc, labwc_clients, title, colour):
    labwc_clients.foot(title, colour)
    image = velvane.get_finder().get_window_by_title(title).get_screenshot()
    assert share_of(image, colour) > 0.95
