"""The binding layer keeps nothing behind: repeated calls, failed ones included, stay flat."""

import os

import numpy as np
import pytest
import velvane_doubles as doubles
from leakcheck import growth, raises

from velvane.exceptions import WindowDoesNotFoundException, WindowDoesNotValidException
from velvane.geometry import Point, QuadPoints, Size

pytestmark = pytest.mark.skipif(
    bool(os.environ.get("VELVANE_SANITIZED")), reason="the sanitizers' own bookkeeping grows"
)

WINDOWS = [doubles.window(title=f"window {n}", process_id=n, screenshot=np.zeros((4, 4, 3), np.uint8))
           for n in range(50)]
FINDER = doubles.finder(WINDOWS)
GONE = doubles.window(gone=True)


OPERATIONS = {
    "listing": FINDER.get_all_windows,
    "titles": FINDER.get_all_titles,
    "find-by-title": lambda: FINDER.get_window_by_title("window 49"),
    "getters": lambda: (WINDOWS[0].get_points(), WINDOWS[0].get_size(), WINDOWS[0].get_title(),
                        WINDOWS[0].get_min_size(), WINDOWS[0].get_max_size()),
    "screenshot": WINDOWS[0].get_screenshot,
    "geometry": lambda: (str(QuadPoints(Point(1, 2), Point(3, 4), Point(5, 6), Point(7, 8))),
                         Point(1, 2) / Point(1, 1), Size(3, 4) == Size(3, 4)),
    "not-found": raises(WindowDoesNotFoundException, lambda: FINDER.get_window_by_title("absent")),
    "invalid-window": raises(WindowDoesNotValidException, GONE.get_title),
    "bad-argument": raises(TypeError, lambda: FINDER.get_window_by_process_id(1.5)),
    "zero-division": raises(ValueError, lambda: Point(1, 1) / Point(0, 1)),
}


@pytest.mark.parametrize("name", OPERATIONS)
def test_repeated_operation_leaves_memory_flat(name):
    assert growth(OPERATIONS[name], repeats=5000) < 1 << 20
