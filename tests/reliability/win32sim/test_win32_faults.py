"""Faults under every operation on the simulated desktop: memory running out at each platform
call, the window destroyed before each call, a hung window, a window that lies about its text.

Each ends in the documented exception or default; no GDI object is left behind, a window shown
for a capture is minimised again, and the next call works.
"""

import pytest

from leakcheck import resident_bytes
from velvane.exceptions import WindowDoesNotValidException
from velvane.geometry import Point, Size

UNLIMITED = 2**31 - 1
# Made only by the owners' destructors, which hold no allocation that could fail; a fault
# injected there would test the injection, not velvane.
RELEASES = {"ReleaseDC", "DeleteDC", "DeleteObject"}

OPERATIONS = {
    "get_title": lambda w: w.get_title(),
    "get_process_id": lambda w: w.get_process_id(),
    "get_size": lambda w: w.get_size(),
    "get_points": lambda w: w.get_points(),
    "get_min_size": lambda w: w.get_min_size(),
    "get_max_size": lambda w: w.get_max_size(),
    "get_screenshot": lambda w: w.get_screenshot(),
    "set_minimize": lambda w: w.set_minimize(True),
    "set_fullscreen": lambda w: w.set_fullscreen(True),
    "resize": lambda w: w.resize(Size(50, 40)),
    "move": lambda w: w.move(Point(5, 6)),
    "close": lambda w: w.close(),
    "to_foreground": lambda w: w.to_foreground(),
    "to_background": lambda w: w.to_background(),
}

# What an operation may answer when its window vanished after the gate: the documented
# default, or the value read before the window went.
DEFAULTS = {
    "get_title": lambda value: value in ("", "target"),
    "get_process_id": lambda value: value in (0, 77),
    "get_min_size": lambda value: value in (Size(1, 1), Size(20, 10)),
    "get_max_size": lambda value: value in (Size(UNLIMITED, UNLIMITED), Size(900, 700)),
    "get_screenshot": lambda value: value.shape == (30, 40, 3),
}


def platform_calls(desktop, operation, window):
    """The distinct platform calls an operation makes, in order of first use."""
    desktop.clear_calls()
    operation(window)
    names = [name for name, _ in desktop.calls()]
    return list(dict.fromkeys(names))


def open_target(desktop, finder, minimized=False):
    handle = desktop.create("target", process_id=77, rect=(0, 0, 40, 30),
                            min_track=(20, 10), max_track=(900, 700))
    window = finder.get_window_by_title("target")
    if minimized:
        window.set_minimize(True)
    return handle, window


def assert_next_calls_work(desktop, finder):
    desktop.create("next", rect=(0, 0, 8, 6))
    window = finder.get_window_by_title("next")
    assert window.get_title() == "next"
    assert window.get_screenshot().shape == (6, 8, 3)
    assert desktop.gdi_objects() == 0


@pytest.mark.parametrize("minimized", [False, True], ids=["normal", "minimised"])
@pytest.mark.parametrize("name", OPERATIONS)
def test_memory_running_out_at_each_call_raises_memory_error_and_leaves_nothing(
        desktop, finder, name, minimized):
    operation = OPERATIONS[name]
    handle, window = open_target(desktop, finder, minimized)
    calls = [call for call in platform_calls(desktop, operation, window) if call not in RELEASES]
    assert calls, "the operation made no platform call"
    for call in calls:
        desktop.reset()
        handle, window = open_target(desktop, finder, minimized)
        state, rect = desktop.state(handle), desktop.rect(handle)
        desktop.bad_alloc_before(call)
        with pytest.raises(MemoryError):
            operation(window)
        assert desktop.gdi_objects() == 0, call
        if name == "get_screenshot":
            assert (desktop.state(handle), desktop.rect(handle)) == (state, rect), call
        assert_next_calls_work(desktop, finder)


@pytest.mark.parametrize("call", ["EnumWindows", "IsWindowVisible"])
def test_memory_running_out_while_listing_raises_and_the_next_listing_is_whole(desktop, finder,
                                                                               call):
    for title in ("one", "two", "three"):
        desktop.create(title)
    desktop.bad_alloc_before(call)
    with pytest.raises(MemoryError):
        finder.get_all_windows()
    assert finder.get_all_titles() == ["three", "two", "one"]


@pytest.mark.parametrize("minimized", [False, True], ids=["normal", "minimised"])
@pytest.mark.parametrize("name", OPERATIONS)
def test_window_destroyed_before_each_call_gives_the_documented_answer(desktop, finder, name,
                                                                       minimized):
    operation = OPERATIONS[name]
    handle, window = open_target(desktop, finder, minimized)
    calls = platform_calls(desktop, operation, window)
    for call in calls:
        desktop.reset()
        handle, window = open_target(desktop, finder, minimized)
        desktop.destroy_before(handle, call)
        try:
            value = operation(window)
        except WindowDoesNotValidException as error:
            assert str(error) == "Window does not valid"
        else:
            if name in DEFAULTS:
                assert DEFAULTS[name](value), (call, value)
            else:
                assert value is None, call
        assert desktop.gdi_objects() == 0, call
        assert window.is_valid() is False, call
        assert_next_calls_work(desktop, finder)


@pytest.mark.parametrize("name", OPERATIONS)
def test_hung_window_answers_every_operation_at_once(desktop, finder, name):
    desktop.create("target", rect=(0, 0, 40, 30), min_track=(20, 10), hung=True)
    window = finder.get_window_by_title("target")
    value = OPERATIONS[name](window)
    if name == "get_min_size":
        assert value == Size(1, 1)
    assert_next_calls_work(desktop, finder)


@pytest.mark.parametrize(
    ("length", "expected"),
    [(2**31 - 1, "target"), (1 << 24, "target"), (3, "tar"), (-5, ""), (0, "")],
    ids=["int-max", "sixteen-million", "shorter-than-the-text", "negative", "zero"],
)
def test_window_lying_about_its_text_length(desktop, opened, length, expected):
    handle, window = opened("target")
    desktop.report_text_length(handle, length)
    before = resident_bytes()
    assert window.get_title() == expected
    assert window.get_title() == expected
    # The buffer for the claimed length is reserved, never written beyond the real text.
    assert resident_bytes() - before < 64 << 20
