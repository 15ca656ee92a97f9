"""What sway's IPC adds to the Wayland backend: pids checked against sway's own answer, the
listing in sway's focus order, and frames placed and sized as the screen then shows them, on
foot, the GTK window and xterm through XWayland."""

import re

import numpy
import pytest

import velvane
from velvane.exceptions import PermissionDeniedException
from velvane.geometry import Point, Size
from capabilities import identifies, named
from wayland_desktop import Sway, rgb
from wayland_fixtures import need
from processes import wait_for

KINDS = ["foot", "gtk", "xterm"]
COLOURS = {"foot": "2266aa", "gtk": "aa2266"}


def open_client(clients, kind, title):
    if kind == "xterm":
        return clients.xterm(title)
    return getattr(clients, kind)(title, COLOURS[kind])


@pytest.mark.parametrize("kind", KINDS)
def test_pid_is_the_one_sway_reports(on_sway, sway_clients, title, kind):
    client = open_client(sway_clients, kind, f"{title} {kind}")
    finder = velvane.get_finder()
    window = finder.get_window_by_title(client.title)
    assert window.get_process_id() == on_sway.view(client.title)["pid"] == client.pid
    assert client.title in [w.get_title() for w in finder.get_all_windows()]
    assert finder.get_window_by_process_id(client.pid).get_title() == client.title


def test_listing_follows_sways_focus_order(on_sway, sway_clients, title):
    names = [f"{title} {n}" for n in ("one", "two", "three")]
    for name in names:
        sway_clients.foot(name)
    finder = velvane.get_finder()
    # Each new window takes the focus: the newest is listed first.
    assert [t for t in finder.get_all_titles() if t in names] == names[::-1]
    on_sway.command_on(on_sway.view(names[0])["id"], "focus")
    wait_for(lambda: on_sway.view(names[0])["focused"], "sway to focus the first window")
    assert [t for t in finder.get_all_titles() if t in names] == [names[0], names[2], names[1]]


def test_twins_are_placed_by_their_own_views(on_sway, sway_clients, title):
    # Two windows with one title and app id, tiled side by side: sway 1.12 tells them apart by
    # identifier; where sway's tree names none, velvane refuses them until a title sets them apart.
    twins = [sway_clients.gtk(title, colour) for colour in ("2266aa", "aa2266")]

    def sides_in_tree(name):
        return sorted((v["rect"]["x"], v["rect"]["x"] + v["rect"]["width"])
                      for v in on_sway.views() if v.get("name") == name and v["deco_rect"]["height"])

    wait_for(lambda: len(sides_in_tree(title)) == 2, "sway to map both twins")
    finder = velvane.get_finder()
    windows = [w for w in finder.get_all_windows() if w.get_title() == title]
    assert len(windows) == 2

    def sides(window):
        points = window.get_points()
        return (points.left_top.x, points.right_bottom.x)

    if identifies(on_sway):
        assert sorted(sides(w) for w in windows) == sides_in_tree(title)
    else:
        refusal = (f"velvane cannot tell for sure which of sway's views is this window: another "
                   f"window has its title and app id, and {named(on_sway)} names no window's "
                   f"foreign-toplevel identifier in its tree, so velvane will not move it there")
        for window in windows:
            with pytest.raises(PermissionDeniedException, match=f"^{re.escape(refusal)}$"):
                window.move(Point(10, 10))
    renamed = f"{title} renamed"
    twins[1].retitle(renamed)
    wait_for(lambda: renamed in finder.get_all_titles(), "the renamed twin to be listed")
    for window in windows:
        assert [sides(window)] == sides_in_tree(window.get_title())


def colour_box(compositor, colour):
    """(left, top, width, height) of the screen's pixels of the colour, or None."""
    found = numpy.all(compositor.screen() == numpy.array(rgb(colour), numpy.uint8), axis=2)
    ys, xs = numpy.nonzero(found)
    if not len(xs):
        return None
    return (int(xs.min()), int(ys.min()), int(xs.max() - xs.min() + 1), int(ys.max() - ys.min() + 1))


def shown_frame(compositor, title, colour):
    """The frame the screen shows around the client's colour: the content's box widened by the
    borders and the title bar sway reports for the view (2 px and its title bar here)."""
    box = colour_box(compositor, colour)
    if box is None:
        return None
    title_bar = compositor.view(title)["deco_rect"]["height"]
    left, top, width, height = box
    return (left - 2, top - title_bar, width + 4, height + title_bar + 2)


def corners(window):
    points = window.get_points()
    return (points.left_top.x, points.left_top.y,
            points.right_bottom.x, points.right_bottom.y)


@pytest.mark.parametrize("kind", ["foot", "gtk"])
def test_move_and_resize_place_the_frame_the_screen_shows(on_sway, sway_clients, title, kind):
    client = open_client(sway_clients, kind, title)
    colour = COLOURS[kind]
    window = velvane.get_finder().get_window_by_title(title)
    for corner, size in [(Point(100, 60), Size(420, 300)), (Point(500, 400), Size(360, 280))]:
        # A tiled window is made floating by the first move: sway places only floating ones.
        window.move(corner)
        assert corners(window)[:2] == (corner.x, corner.y)
        wait_for(lambda: (shown_frame(on_sway, title, colour) or (0, 0))[:2] ==
                 (corner.x, corner.y), f"the screen to show {title!r} moved")
        window.resize(size)
        assert window.get_size() == size
        assert corners(window)[:2] == (corner.x, corner.y)
        wanted = (corner.x, corner.y, size.width, size.height)
        wait_for(lambda: shown_frame(on_sway, title, colour) == wanted,
                 f"the screen to show {title!r} at {wanted}")
        left, top, right, bottom = corners(window)
        assert (right - left, bottom - top) == (size.width, size.height)
    assert on_sway.view(title)["type"] == "floating_con"
    assert client.process.poll() is None


def test_xterm_moves_and_resizes_through_xwayland(on_sway, sway_clients, title):
    sway_clients.xterm(title)
    window = velvane.get_finder().get_window_by_title(title)
    window.move(Point(40, 30))
    window.resize(Size(500, 320))
    wait_for(lambda: window.get_size() == Size(500, 320), "xterm's frame to take the size")
    view = on_sway.view(title)
    frame = (view["rect"]["x"], view["rect"]["y"] - view["deco_rect"]["height"])
    assert frame == (40, 30)
    assert corners(window) == (40, 30, 540, 350)


@pytest.fixture(scope="module")
def sway_to_push(tmp_path_factory):
    """A sway of this module's own with one floating foot: sway 1.12 aborts when a window is
    moved past 2^31 - 1, so a fault here must not take the shared sway with it."""
    need(["sway", "swaymsg", "grim", "foot"])
    sway = Sway(tmp_path_factory.mktemp("sway-far"))
    try:
        sway.float(sway.foot("velvane far", COLOURS["foot"], "300x200"))
    except BaseException:
        sway.close()
        raise
    yield sway
    sway.close()


REACH = 2**30


@pytest.mark.parametrize("asked, placed", [
    ((2**31 - 1, 0), (REACH, 0)),
    ((0, 2**31 - 1), (0, REACH)),
    ((-2**31, -2**31), (-REACH, -REACH)),
    ((REACH - 5, 7 - REACH), (REACH - 5, 7 - REACH)),
], ids=["far-right", "far-down", "far-up-left", "within-reach"])
def test_a_move_beyond_sways_reach_stops_at_its_edge(sway_to_push, monkeypatch, asked, placed):
    sway_to_push.enter(monkeypatch)
    window = velvane.get_finder().get_window_by_title("velvane far")
    window.move(Point(*asked))
    # A screenshot makes sway draw the layout, where a frame past 2^31 - 1 aborts it.
    sway_to_push.screen()
    assert sway_to_push.process.poll() is None, sway_to_push.log_text()
    view = sway_to_push.view("velvane far")
    assert (view["rect"]["x"], view["rect"]["y"] - view["deco_rect"]["height"]) == placed
    assert corners(window)[:2] == placed
