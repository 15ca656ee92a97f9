"""velvane's actions on a headless KWin, each read back from KWin's own view of the window (a
script of the test's own) and, for close, from the client's process. KWin carries out a resize
or a maximisation once the client has acknowledged it, so those are polled for."""

import pytest

import velvane
from velvane.exceptions import WindowDoesNotValidException
from velvane.geometry import Point, Size
from kwin_desktop import agree, kwin_differs
from processes import wait_for

KINDS = ["foot", "gtk", "xterm"]


def own(kwin, title):
    return kwin.window(title)


@pytest.mark.parametrize("kind", KINDS)
@pytest.mark.parametrize("point", [(40, 60), (-15, 7)], ids=["inside", "off_the_left_edge"])
def test_move_then_points_round_trips(clients, title, kind, point):
    client = clients.open(kind, f"{title} {kind}")
    window = velvane.get_finder().get_window_by_title(client.title)
    window.move(Point(*point))
    points = window.get_points()
    assert (points.left_top.x, points.left_top.y) == point
    frame = own(clients.kwin, client.title)
    assert (frame["x"], frame["y"]) == point


def test_resize_keeps_the_corner_and_reaches_kwin(clients, title):
    client = clients.open("gtk", title)
    window = velvane.get_finder().get_window_by_title(title)
    window.move(Point(100, 80))
    window.resize(Size(400, 300))
    wait_for(lambda: (own(clients.kwin, title)["width"], own(clients.kwin, title)["height"]) == (400, 300),
             "KWin to give the window its new size")
    assert window.get_size() == Size(400, 300)
    assert window.get_points().left_top == Point(100, 80)


@pytest.mark.parametrize("kind", ["gtk", "xterm"])
def test_minimise_and_restore(clients, title, kind):
    client = clients.open(kind, f"{title} {kind}")
    window = velvane.get_finder().get_window_by_title(client.title)
    window.set_minimize(True)
    wait_for(lambda: own(clients.kwin, client.title)["minimized"], "KWin to minimise it")
    assert window.is_valid()
    window.set_minimize(False)
    wait_for(lambda: not own(clients.kwin, client.title)["minimized"], "KWin to restore it")


@pytest.mark.parametrize("kind", ["gtk", "xterm"])
def test_maximise_and_restore(clients, title, kind):
    client = clients.open(kind, f"{title} {kind}")
    window = velvane.get_finder().get_window_by_title(client.title)
    before = window.get_size()
    window.set_fullscreen(True)
    # KWin's maximizeMode 3: maximised both ways; the frame fills the 1280x720 output.
    wait_for(lambda: own(clients.kwin, client.title)["maximized"] == 3, "KWin to maximise it")
    if kind == "xterm" and kwin_differs("x11_increments_kept"):
        frame = own(clients.kwin, client.title)
        assert 1280 - 40 < frame["width"] <= 1280 and 720 - 40 < frame["height"] <= 720, frame
        agree(lambda: (window.get_size(), Size(own(clients.kwin, client.title)["width"],
                                                own(clients.kwin, client.title)["height"])),
              "the maximised frame")
    else:
        wait_for(lambda: window.get_size() == Size(1280, 720), "the maximised frame")
    window.set_fullscreen(False)
    wait_for(lambda: own(clients.kwin, client.title)["maximized"] == 0, "KWin to restore it")
    wait_for(lambda: window.get_size() == before, "the frame's old size")


def test_foreground_and_background_follow_kwins_stacking(clients, title):
    lower, upper = (clients.open(kind, f"{title} {kind}") for kind in ("gtk", "xterm"))
    finder = velvane.get_finder()
    stacking = lambda: [w["title"] for w in clients.kwin.stacking()]  # noqa: E731
    wait_for(lambda: stacking()[-1] == upper.title, "the newer window on top")
    finder.get_window_by_title(lower.title).to_foreground()
    wait_for(lambda: stacking()[-1] == lower.title, "KWin to raise the lower window")
    assert own(clients.kwin, lower.title)["active"]
    # Lowered to the bottom, and no longer the active window.
    finder.get_window_by_title(lower.title).to_background()
    wait_for(lambda: stacking()[0] == lower.title, "KWin to lower it to the bottom")
    assert not own(clients.kwin, lower.title)["active"]
    assert finder.get_all_titles()[-1] == lower.title


@pytest.mark.parametrize("kind", KINDS)
def test_close_ends_the_client(clients, title, kind):
    client = clients.open(kind, f"{title} {kind}")
    window = velvane.get_finder().get_window_by_title(client.title)
    window.close()
    wait_for(lambda: client.process.poll() is not None, "the client to exit")
    wait_for(lambda: not window.is_valid(), "the window to be invalid")


def test_a_window_closed_between_listing_and_action(clients, title):
    client = clients.open("xterm", title)
    window = velvane.get_finder().get_window_by_title(title)
    clients.kwin.close_client(client)
    wait_for(lambda: own(clients.kwin, title) is None, "KWin to drop the window")
    with pytest.raises(WindowDoesNotValidException):
        window.move(Point(1, 1))
