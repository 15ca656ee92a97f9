"""The finder and the window queries on a headless KWin, native Wayland (foot, GTK 3) and
XWayland (xterm) windows alike, checked against KWin's own answers (a script of the test's
own) and the clients' real processes; each under a KWin started as Plasma's session starts it
(through kwin_wayland_wrapper) and under one started directly."""

import os
import signal

import pytest

import velvane
from velvane.exceptions import WindowDoesNotFoundException, WindowDoesNotValidException
from velvane.geometry import Point
from kwin_desktop import LAUNCHES, agree
from processes import wait_for

KINDS = ["foot", "gtk", "xterm"]


@pytest.fixture(params=LAUNCHES)
def launch(request):
    return request.param


def test_listing_is_kwins_stacking_top_most_first(clients, title):
    opened = [clients.open(kind, f"{title} {kind}") for kind in KINDS]
    finder = velvane.get_finder()

    def orders():
        listed = [(w.get_title(), w.get_process_id()) for w in finder.get_all_windows()]
        return listed, [(w["title"], w["pid"]) for w in reversed(clients.kwin.stacking())]

    assert len(agree(orders, "the listing, top-most first")) == len(opened)
    assert sorted(finder.get_all_titles()) == sorted(c.title for c in opened)
    # Raising the bottom-most window changes KWin's order; the listing follows it.
    bottom = finder.get_all_windows()[-1]
    bottom_title = bottom.get_title()
    bottom.to_foreground()
    wait_for(lambda: clients.kwin.stacking()[-1]["title"] == bottom_title, "KWin to raise it")
    assert finder.get_all_titles()[0] == bottom_title
    agree(orders, "the listing after a raise")


@pytest.mark.parametrize("kind", KINDS)
def test_finds_by_title_and_by_the_clients_real_pid(clients, title, kind):
    client = clients.open(kind, f"{title} {kind}")
    finder = velvane.get_finder()
    by_title = finder.get_window_by_title(f"{title} {kind}"[3:])  # a part of the title
    assert by_title.get_process_id() == client.pid
    assert finder.get_window_by_process_id(client.pid).get_title() == client.title
    with pytest.raises(WindowDoesNotFoundException, match="Window does not found"):
        finder.get_window_by_title(f"{title} no such window")
    with pytest.raises(WindowDoesNotFoundException):
        finder.get_window_by_process_id(2**31 - 1)


@pytest.mark.parametrize("kind", KINDS)
def test_geometry_and_limits_are_kwins_frame(clients, title, kind):
    client = clients.open(kind, f"{title} {kind}")
    window = velvane.get_finder().get_window_by_title(client.title)

    def frames():
        points, size = window.get_points(), window.get_size()
        mine = (points.left_top.x, points.left_top.y, points.right_bottom.x, points.right_bottom.y,
                size.width, size.height, window.get_min_size().width,
                window.get_min_size().height, window.get_max_size().width,
                window.get_max_size().height)
        own = clients.kwin.window(client.title)
        # No decoration plugin on this KWin: the frame is the client's, and so are the limits.
        kwins = (own["x"], own["y"], own["x"] + own["width"], own["y"] + own["height"],
                 own["width"], own["height"], max(1, own["min_width"]), max(1, own["min_height"]),
                 own["max_width"], own["max_height"])
        return mine, kwins
    agree(frames, "the frame, corners and limits")


@pytest.mark.parametrize("kind", KINDS)
def test_a_closed_window_is_invalid_at_the_next_call(clients, title, kind):
    client = clients.open(kind, f"{title} {kind}")
    window = velvane.get_finder().get_window_by_title(client.title)
    assert window.is_valid()
    clients.kwin.close_client(client)
    wait_for(lambda: clients.kwin.window(client.title) is None, "KWin to drop the window")
    assert not window.is_valid()
    for call in (window.get_title, window.get_size, window.to_foreground, window.close,
                 window.is_minimized, window.is_maximized, window.is_active,
                 window.get_class_name, window.is_always_on_top,
                 lambda: window.set_always_on_top(True)):
        with pytest.raises(WindowDoesNotValidException, match="Window does not valid"):
            call()


def test_nothing_is_left_loaded_or_written(clients, title):
    client = clients.open("foot", title)
    finder = velvane.get_finder()
    window = finder.get_window_by_title(title)
    window.get_size()
    clients.kwin.close_client(client)
    wait_for(lambda: not window.is_valid(), "the window to be invalid")
    with pytest.raises(WindowDoesNotValidException):
        window.move(Point(0, 0))
    assert clients.kwin.loaded_scripts() == []
    assert not list(clients.kwin.runtime.glob("velvane-kwin-*"))


# KWin marks a window that does not answer its close request " (Not Responding)" in its
# caption; the title stays the client's own, in the window's reads and in the listing alike.
def test_a_hung_windows_title_is_the_clients_own(clients, title):
    client = clients.open("foot", f"{title} hung")
    finder = velvane.get_finder()
    window = finder.get_window_by_title(client.title)
    os.kill(client.pid, signal.SIGSTOP)
    try:
        window.close()
        wait_for(lambda: any(c.startswith(client.title + " ") for c in clients.kwin.script(
            'print("velvane-test MARK " + JSON.stringify(stacking().map('
            'function (w) { return w.caption; })));')), "KWin to mark the window not responding")
        assert window.get_title() == client.title
        assert client.title in finder.get_all_titles()
    finally:
        os.kill(client.pid, signal.SIGCONT)
