"""A tiling window manager (i3): a floating window's move puts its frame at the point, though
i3 takes the point of a move request as the client's corner; a tiled window stays where i3
tiles it, and velvane reports what the X server shows, raising nothing."""

import pytest

import velvane
from velvane.geometry import Point, Size
from x11_desktop import Desktop
from processes import wait_for


@pytest.fixture(scope="module")
def i3(tmp_path_factory):
    desktop = Desktop("i3", tmp_path_factory.mktemp("i3"))
    yield desktop
    desktop.close()


@pytest.fixture
def on_i3(i3, monkeypatch):
    monkeypatch.setenv("DISPLAY", i3.display)
    monkeypatch.delenv("XAUTHORITY", raising=False)
    opened = []
    yield i3, opened
    for client in opened:
        if client.process in i3.processes:
            i3.close_client(client)


def open_tk(on_i3, title, geometry="300x200+100+100"):
    desktop, opened = on_i3
    client = desktop.tk(title, geometry=geometry)
    opened.append(client)
    return client


def corners(window):
    points = window.get_points()
    return (points.left_top.x, points.left_top.y,
            points.right_bottom.x - points.left_top.x, points.right_bottom.y - points.left_top.y)


def test_floating_windows_move_their_frames_to_the_point(on_i3, title):
    desktop, _ = on_i3
    # The config floats windows whose title says so; i3 decorates them (left 2, top 18).
    first = open_tk(on_i3, f"{title} floating one")
    second = open_tk(on_i3, f"{title} floating two", "300x200+500+500")
    assert desktop.frame_extents(first.id)[2] > 0, "i3 did not decorate the floating window"
    finder = velvane.get_finder()
    # The first move learns how i3 reads a move; the second is asked right at once.
    for client, name, point in ((first, "one", (333, 222)), (second, "two", (400, 300))):
        window = finder.get_window_by_title(f"{title} floating {name}")
        window.move(Point(*point))
        wait_for(lambda: desktop.frame(client.id)[:2] == point, f"the frame at {point}")
        assert corners(window) == desktop.frame(client.id)


def test_a_tiled_window_stays_where_i3_tiles_it(on_i3, title):
    desktop, _ = on_i3
    client = open_tk(on_i3, f"{title} tiled")
    window = velvane.get_finder().get_window_by_title(f"{title} tiled")
    tiled = desktop.frame(client.id)
    window.move(Point(50, 50))
    window.resize(Size(200, 100))
    # i3 decides: nothing is raised, and what velvane reports is what the X server shows.
    assert window.is_valid()
    assert desktop.frame(client.id) == tiled
    assert corners(window) == tiled
