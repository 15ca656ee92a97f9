"""Every operation of the Win32 backend, repeated thousands of times over the simulated desktop,
failed ones included, leaves resident memory flat."""

import os

import pytest

from leakcheck import growth, raises
from velvane.exceptions import (InvalidSizeException, WindowDoesNotFoundException,
                                WindowDoesNotValidException)
from velvane.geometry import Point, Size

pytestmark = pytest.mark.skipif(
    bool(os.environ.get("VELVANE_SANITIZED")), reason="the sanitizers' own bookkeeping grows"
)


@pytest.fixture
def operations(desktop, finder):
    for n in range(20):
        handle = desktop.create(f"window {n} ✓", process_id=n, rect=(0, 0, 200, 150),
                                class_name=f"class {n} ✓")
    desktop.activate(handle)
    window = finder.get_window_by_title("window 19")
    gone_handle = desktop.create("gone")
    gone = finder.get_window_by_title("gone")
    desktop.destroy(gone_handle)
    empty = desktop.create("empty", rect=(0, 0, 0, 10))
    flat = finder.get_window_by_title("empty")

    def out_of_memory():
        desktop.bad_alloc_before("CreateCompatibleBitmap")
        window.get_screenshot()

    return {
        "listing": finder.get_all_windows,
        "titles": finder.get_all_titles,
        "find-by-title": lambda: finder.get_window_by_title("window 0"),
        "find-by-pid": lambda: finder.get_window_by_process_id(7),
        "geometry": lambda: (window.get_size(), window.get_points(), window.get_min_size(),
                             window.get_max_size(), window.get_process_id(), window.is_valid()),
        "title": window.get_title,
        "states": lambda: (window.is_minimized(), window.is_maximized(), window.is_active(),
                           window.get_class_name(), window.set_always_on_top(True),
                           window.is_always_on_top(), window.set_always_on_top(False)),
        "active-window": finder.get_active_window,
        "screenshot": window.get_screenshot,
        "actions": lambda: (window.move(Point(1, 2)), window.resize(Size(200, 150)),
                            window.to_foreground(), window.to_background()),
        "not-found": raises(WindowDoesNotFoundException, lambda: finder.get_window_by_title("x!")),
        "invalid-window": raises(WindowDoesNotValidException, gone.get_screenshot),
        "invalid-size": raises(InvalidSizeException, flat.get_screenshot),
        "out-of-memory": raises(MemoryError, out_of_memory),
    }


@pytest.mark.parametrize("name", ["listing", "titles", "find-by-title", "find-by-pid", "geometry",
                                  "title", "states", "active-window", "screenshot", "actions",
                                  "not-found", "invalid-window", "invalid-size", "out-of-memory"])
def test_repeated_operation_leaves_memory_flat(desktop, operations, name):
    operation = operations[name]

    def repeated():
        operation()
        desktop.clear_calls()

    assert growth(repeated, repeats=3000) < 1 << 20
    assert desktop.gdi_objects() == 0
