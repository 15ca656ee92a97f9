"""velvane.Window over the simulated desktop: queries, size limits and every action's effect."""

import pytest

from velvane.exceptions import InvalidSizeException, WindowDoesNotValidException
from velvane.geometry import Point, Size

UNLIMITED = 2**31 - 1
ICONIC = (-32000, -32000, -31840, -31972)
# The work area with the window's 8-pixel sizing border outside it.
MAXIMIZED = (-8, -8, 1928, 1048)


@pytest.mark.parametrize(
    ("title", "expected"),
    [("Терминал — ∑", "Терминал — ∑"), ("emoji 😀", "emoji 😀"), ("x" * 1000, "x" * 1000)],
    ids=["non-ascii", "astral", "long"],
)
def test_titles_arrive_as_utf8(opened, title, expected):
    _, window = opened(title)
    assert window.get_title() == expected


def test_empty_title_and_unpaired_surrogate(desktop, opened):
    handle, window = opened("placeholder")
    desktop.set_title(handle, "")
    assert window.get_title() == ""
    desktop.set_title_units(handle, [0x41, 0xD800, 0x42, 0xDC00])
    assert window.get_title() == "A\ufffdB\ufffd"


def test_title_that_grew_after_its_length_was_read_is_cut(desktop, opened):
    handle, window = opened("Build")
    desktop.retitle_before(handle, "GetWindowTextW", "Build finished")
    assert window.get_title() == "Build"
    assert window.get_title() == "Build finished"


def test_process_id(opened):
    _, window = opened(process_id=4242)
    assert window.get_process_id() == 4242


@pytest.mark.parametrize(
    ("rect", "size", "corners"),
    [
        ((10, 20, 310, 220), (300, 200), [(10, 20), (310, 20), (310, 220), (10, 220)]),
        ((-1930, -500, -1610, -260), (320, 240),
         [(-1930, -500), (-1610, -500), (-1610, -260), (-1930, -260)]),
    ],
    ids=["primary-monitor", "left-of-and-above-primary"],
)
def test_size_and_corners(opened, rect, size, corners):
    _, window = opened(rect=rect)
    assert window.get_size() == Size(*size)
    points = window.get_points()
    got = [points.left_top, points.right_top, points.right_bottom, points.left_bottom]
    assert got == [Point(*corner) for corner in corners]


def test_empty_rectangle_raises_invalid_size(opened):
    _, window = opened(rect=(50, 50, 50, 80))
    with pytest.raises(InvalidSizeException):
        window.get_size()


@pytest.mark.parametrize(
    ("setup", "minimum", "maximum"),
    [
        ({"min_track": (120, 80), "max_track": (1600, 900)}, (120, 80), (1600, 900)),
        ({}, (1, 1), (UNLIMITED, UNLIMITED)),
        ({"min_track": (200, 0), "max_track": (0, 700)}, (200, 1), (UNLIMITED, 700)),
        ({"min_track": (120, 80), "max_track": (1600, 900), "hung": True},
         (1, 1), (UNLIMITED, UNLIMITED)),
    ],
    ids=["tracked", "left-as-sent", "one-side-left", "hung"],
)
def test_size_limits_and_their_fallbacks(desktop, opened, setup, minimum, maximum):
    _, window = opened(**setup)
    assert window.get_min_size() == Size(*minimum)
    assert window.get_max_size() == Size(*maximum)
    waits = [args for name, args in desktop.calls() if name == "SendMessageTimeoutA"]
    assert [(args[1], args[4], args[5]) for args in waits] == [(0x24, 0x2, 1000)] * 2


def test_minimise_maximise_and_restore(desktop, opened):
    handle, window = opened(rect=(100, 100, 400, 300))
    window.set_minimize(True)
    assert (desktop.state(handle), desktop.rect(handle)) == ("minimized", ICONIC)
    window.set_fullscreen(False)
    assert (desktop.state(handle), desktop.rect(handle)) == ("normal", (100, 100, 400, 300))
    window.set_fullscreen(True)
    assert (desktop.state(handle), desktop.rect(handle)) == ("maximized", MAXIMIZED)
    window.set_minimize(False)
    assert (desktop.state(handle), desktop.rect(handle)) == ("normal", (100, 100, 400, 300))


@pytest.mark.parametrize(
    ("act", "rect"),
    [
        (lambda w: w.resize(Size(640, 480)), (100, 100, 740, 580)),
        (lambda w: w.move(Point(-100, -50)), (-100, -50, 200, 150)),
    ],
    ids=["resize", "move-negative"],
)
def test_resize_and_move_keep_z_order_and_active_window(desktop, opened, act, rect):
    handle, window = opened(rect=(100, 100, 400, 300))
    _, other = opened("other")
    other.to_foreground()
    order, active = desktop.z_order(), desktop.active()
    act(window)
    assert desktop.rect(handle) == rect
    assert (desktop.z_order(), desktop.active()) == (order, active)


def test_to_background_and_to_foreground(desktop, opened):
    handle, window = opened("target")
    opened("other")
    window.to_background()
    assert desktop.z_order()[-1] == handle
    window.to_foreground()
    assert desktop.z_order()[0] == handle
    assert desktop.foreground() == desktop.active() == handle


def test_to_foreground_refused_by_the_system_raises_nothing(desktop, opened):
    handle, window = opened("target")
    _, other = opened("other")
    other.to_foreground()
    desktop.refuse_foreground(True)
    window.to_foreground()
    assert desktop.foreground() != handle


@pytest.mark.parametrize(
    ("accepts", "valid_after"), [(True, False), (False, True)], ids=["accepts", "declines"]
)
def test_close_is_a_request_the_application_decides(desktop, opened, accepts, valid_after):
    handle, window = opened(accepts_close=accepts)
    window.close()
    assert window.is_valid() is True
    desktop.pump()
    assert window.is_valid() is valid_after
    if not accepts:
        assert desktop.close_requests(handle) == 1


GATED = [
    ("get_points", ()), ("get_title", ()), ("get_process_id", ()), ("get_size", ()),
    ("get_max_size", ()), ("get_min_size", ()), ("get_screenshot", ()),
    ("to_foreground", ()), ("to_background", ()), ("set_minimize", (True,)),
    ("set_fullscreen", (True,)), ("resize", (Size(10, 10),)), ("move", (Point(1, 1),)),
    ("close", ()),
]


@pytest.mark.parametrize(("method", "args"), GATED, ids=[name for name, _ in GATED])
def test_closed_window_raises_and_calls_nothing_after_the_gate(desktop, opened, method, args):
    handle, window = opened()
    desktop.destroy(handle)
    desktop.clear_calls()
    assert window.is_valid() is False
    with pytest.raises(WindowDoesNotValidException, match="^Window does not valid$"):
        getattr(window, method)(*args)
    assert [name for name, _ in desktop.calls()] == ["IsWindow", "IsWindow"]
