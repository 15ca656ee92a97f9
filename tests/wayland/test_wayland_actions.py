"""What each compositor does with velvane's actions, read back from the screen it shows and,
under sway, from its own tree: labwc carries out minimise, maximise and restore; sway ignores
the first two; neither lowers a window; geometry needs a source the compositor lacks."""

import pytest

import velvane
from velvane.exceptions import PermissionDeniedException
from velvane.geometry import Point, Size
from wayland_desktop import rgb
from processes import wait_for

ONE, TWO = "3050a0", "a03050"


def share(compositor, colour):
    import numpy
    screen = compositor.screen()
    return float(numpy.all(screen == numpy.array(rgb(colour), numpy.uint8), axis=2).mean())


def test_labwc_minimises_and_restores(on_labwc, labwc_clients, title):
    labwc_clients.foot(title, ONE)
    window = velvane.get_finder().get_window_by_title(title)
    window.set_minimize(True)
    wait_for(lambda: not on_labwc.shows(ONE), "the window to leave the screen")
    assert window.is_valid()
    window.set_minimize(False)
    wait_for(lambda: on_labwc.shows(ONE), "the window to come back")


def test_labwc_maximises_and_restores(on_labwc, labwc_clients, title):
    labwc_clients.foot(title, ONE)
    window = velvane.get_finder().get_window_by_title(title)
    before = share(on_labwc, ONE)
    assert before < 0.5
    window.set_fullscreen(True)
    wait_for(lambda: share(on_labwc, ONE) > 0.8, "the window to fill the screen")
    window.set_fullscreen(False)
    wait_for(lambda: abs(share(on_labwc, ONE) - before) < 0.01, "the window's old size")


def test_labwc_brings_a_covered_window_to_the_front(on_labwc, labwc_clients, title):
    labwc_clients.foot(f"{title} below", ONE)
    labwc_clients.foot(f"{title} above", TWO)
    finder = velvane.get_finder()
    below, above = (finder.get_window_by_title(f"{title} {n}") for n in ("below", "above"))
    below.set_fullscreen(True)
    above.set_fullscreen(True)
    wait_for(lambda: not on_labwc.shows(ONE), "the lower window to be covered")
    above.to_background()  # no protocol lowers a window: nothing changes
    assert not on_labwc.shows(ONE)
    below.to_foreground()
    wait_for(lambda: share(on_labwc, ONE) > 0.8, "the lower window to come to the front")


def test_sway_ignores_minimise_and_maximise(on_sway, sway_clients, title):
    client = sway_clients.foot(title, ONE)
    window = velvane.get_finder().get_window_by_title(title)
    window.set_minimize(True)
    window.set_fullscreen(True)
    # The next call's round trip returns once sway has handled both requests.
    assert window.is_valid()
    view = on_sway.view(title)
    assert view["visible"] and view["fullscreen_mode"] == 0
    assert on_sway.shows(ONE)
    assert client.process.poll() is None


def test_sway_restoring_ends_a_fullscreen_state(on_sway, sway_clients, title):
    """A window made fullscreen by the desktop itself (the user's key binding, here sway's own
    command) leaves that state on restore, as one a video player chose would."""
    client = sway_clients.foot(title, ONE)
    on_sway.command_on(client.con_id, "fullscreen enable")
    wait_for(lambda: on_sway.view(title)["fullscreen_mode"] == 1, "sway to make foot fullscreen")
    velvane.get_finder().get_window_by_title(title).set_fullscreen(False)
    wait_for(lambda: on_sway.view(title)["fullscreen_mode"] == 0, "the window to leave fullscreen")


def test_sway_focuses_the_window_brought_to_the_foreground(on_sway, sway_clients, title):
    sway_clients.foot(f"{title} one", ONE)
    sway_clients.foot(f"{title} two", TWO)
    wait_for(lambda: on_sway.view(f"{title} two")["focused"], "the newer window's focus")
    velvane.get_finder().get_window_by_title(f"{title} one").to_foreground()
    wait_for(lambda: on_sway.view(f"{title} one")["focused"], "the older window's focus")


@pytest.mark.parametrize("call", [
    lambda w: w.get_size(),
    lambda w: w.get_points(),
    lambda w: w.move(Point(10, 10)),
    lambda w: w.resize(Size(300, 200)),
], ids=["get_size", "get_points", "move", "resize"])
def test_labwc_refuses_geometry_and_says_why(on_labwc, labwc_clients, title, call):
    labwc_clients.foot(title, ONE)
    window = velvane.get_finder().get_window_by_title(title)
    with pytest.raises(PermissionDeniedException, match="labwc does not give clients the windows' geometry"):
        call(window)


def test_labwc_defaults_where_no_protocol_tells(on_labwc, labwc_clients, title):
    labwc_clients.foot(title, ONE)
    window = velvane.get_finder().get_window_by_title(title)
    assert window.get_process_id() == 0
    assert window.get_min_size() == Size(1, 1)
    assert window.get_max_size() == Size(2**31 - 1, 2**31 - 1)
