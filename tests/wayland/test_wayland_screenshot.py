"""Captures of a window's own content (ext-image-copy-capture), checked against the colours the
clients paint, also while the window is covered or minimised; or, where the compositor's
release offers no such capture, the window's part of the output where nothing covers it, else
refused by name (capabilities.OLDER_CAPTURE)."""

import os
import subprocess
import sys

import numpy
import pytest

import velvane
from capabilities import BEHIND, COVERED, OFF_OUTPUT, OWN, capture_kind, captures, screenshot
from wayland_desktop import centre, read_line, rgb, share_of
from processes import stop, wait_for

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
    image = screenshot(on_wlroots, velvane.get_finder().get_window_by_title(title))
    if image is None:
        return
    assert image.dtype == numpy.uint8 and image.ndim == 3 and image.shape[2] == 3
    assert image.shape[0] > 50 and image.shape[1] > 50
    assert centre(image) == rgb(FOOT)
    assert share_of(image, FOOT) > 0.95


def test_the_gtk_window_is_captured_in_its_colour(on_wlroots, wlroots_clients, title):
    wlroots_clients.gtk(title, GTK, "300x200")
    image = screenshot(on_wlroots, velvane.get_finder().get_window_by_title(title))
    if image is None:
        return
    assert centre(image) == rgb(GTK)
    # GTK draws its own title bar and shadow into the same surface; the body is the colour.
    assert share_of(image, GTK) > 0.5


def test_a_covered_window_is_captured_without_what_covers_it(on_wlroots, wlroots_clients, title):
    wlroots_clients.foot(title, FOOT)
    cover(on_wlroots, wlroots_clients, title)
    wait_for(lambda: not on_wlroots.shows(FOOT), "the window to be covered")
    image = screenshot(on_wlroots, velvane.get_finder().get_window_by_title(title), hidden=BEHIND)
    if image is None:
        return
    assert centre(image) == rgb(FOOT)
    assert share_of(image, OTHER) == 0


# A floating window over part of a tiled one, and a floating window half off the output: its own
# content where the release captures that, else refused, since the output there is not its own.
@pytest.mark.parametrize("case", ["under_a_floating_window", "half_off_the_output"])
def test_a_window_not_shown_whole_is_captured_or_refused(on_sway, sway_clients, title, case):
    client = sway_clients.foot(title, FOOT)
    if case == "under_a_floating_window":
        top = sway_clients.foot(title.replace("velvane-", "top-"), OTHER, size="300x200")
        on_sway.float(top)
        on_sway.command_on(top.con_id, "move position 100 100")
        wait_for(lambda: on_sway.view(top.title)["rect"]["x"] == 100, "the top window to move")
        hidden = COVERED
    else:
        on_sway.float(client)
        on_sway.command_on(client.con_id, "move position 1100 100")
        wait_for(lambda: on_sway.view(title)["rect"]["x"] == 1100, "the window to move")
        hidden = OFF_OUTPUT
    image = screenshot(on_sway, velvane.get_finder().get_window_by_title(title), hidden=hidden)
    if image is None:
        return
    assert centre(image) == rgb(FOOT)
    assert share_of(image, FOOT) > 0.9 and share_of(image, OTHER) == 0


def test_a_minimised_window_is_captured(on_labwc, labwc_clients, title):
    labwc_clients.foot(title, FOOT)
    window = velvane.get_finder().get_window_by_title(title)
    window.set_minimize(True)
    wait_for(lambda: not on_labwc.shows(FOOT), "labwc to minimise the window")
    image = screenshot(on_labwc, window)
    if image is None:
        return
    assert centre(image) == rgb(FOOT)
    assert share_of(image, FOOT) > 0.95
    assert not on_labwc.shows(FOOT), "the capture left the window minimised"


@pytest.mark.parametrize("colour", ["000000", "ffffff", "0000ff"], ids=["black", "white", "blue"])
def test_channels_keep_their_order(on_labwc, labwc_clients, title, colour):
    labwc_clients.foot(title, colour)
    image = screenshot(on_labwc, velvane.get_finder().get_window_by_title(title))
    if image is None:
        return
    assert share_of(image, colour) > 0.95


# A finder in a process of its own that captures the window each time it reads a line, prints
# the image's centre, and then sits idle, still connected.
CAPTURER = """
import sys, velvane
window = velvane.get_finder().get_window_by_title(sys.argv[1])
for _ in sys.stdin:
    image = window.get_screenshot()
    print(*image[image.shape[0] // 2, image.shape[1] // 2], flush=True)
"""


def grim_window(sway, title):
    """The window's content as grim captures it (by its foreign-toplevel identifier), or the
    reason grim gave none."""
    identifier = sway.view(title)["foreign_toplevel_identifier"]
    try:
        return sway.screen(["-T", identifier])
    except subprocess.TimeoutExpired:
        return "grim did not finish within its deadline"


def test_a_finished_capture_holds_up_no_other(on_wlroots, wlroots_clients, title):
    wlroots_clients.foot(title, FOOT)
    if not captures(on_wlroots):
        screenshot(on_wlroots, velvane.get_finder().get_window_by_title(title))
        return
    other = subprocess.Popen([sys.executable, "-c", CAPTURER, title], env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)),
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        def other_captures():
            other.stdin.write("\n")
            other.stdin.flush()
            return tuple(int(v) for v in read_line(other.stdout).split())

        assert other_captures() == rgb(FOOT)
        # The other finder idles with its capture done; this one captures the same window.
        window = velvane.get_finder().get_window_by_title(title)
        assert centre(window.get_screenshot()) == rgb(FOOT)
        if on_wlroots.name == "sway" and capture_kind(on_wlroots) == OWN:
            # grim beside two idle finders that have both captured the window.
            shown = grim_window(on_wlroots, title)
            assert not isinstance(shown, str), shown
            assert centre(shown) == rgb(FOOT)
        assert other_captures() == rgb(FOOT)
    finally:
        stop(other)
