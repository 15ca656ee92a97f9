"""A tiling window manager (i3): a floating window's move puts its frame at the point, though
i3 takes the point of a move request as the client's corner; a tiled window stays where i3
tiles it, and velvane reports what the X server shows, raising nothing."""

import pytest

from velvane.geometry import Point, Size
from x11_desktop import reported_frame
from processes import wait_for

pytestmark = pytest.mark.under("i3")


def test_floating_windows_move_their_frames_to_the_point(desktop, finder, clients, title):
    # i3 floats every window of the suite but those titled "tiled", and decorates them.
    first = clients.tk(f"{title} one")
    second = clients.tk(f"{title} two", geometry="300x200+500+500")
    assert desktop.frame_extents(first.id)[2] > 0, "i3 did not decorate the floating window"
    # The first move learns how i3 reads a move; the second is asked right at once.
    for client, name, point in ((first, "one", (333, 222)), (second, "two", (400, 300))):
        window = finder.get_window_by_title(f"{title} {name}")
        window.move(Point(*point))
        wait_for(lambda: desktop.frame(client.id)[:2] == point, f"the frame at {point}")
        assert reported_frame(window) == desktop.frame(client.id)


def test_a_tiled_window_stays_where_i3_tiles_it(desktop, finder, clients, title):
    client = clients.tk(f"{title} tiled")
    window = finder.get_window_by_title(f"{title} tiled")
    tiled = desktop.frame(client.id)
    window.move(Point(50, 50))
    window.resize(Size(200, 100))
    # i3 decides: nothing is raised, and what velvane reports is what the X server shows.
    assert window.is_valid()
    assert desktop.frame(client.id) == tiled
    assert reported_frame(window) == tiled
