"""Every X11 operation repeated thousands of times, failed ones included, leaves resident memory
flat: each xcb reply and error freed, each image released."""

import os

import pytest

from leakcheck import growth, raises
from velvane.exceptions import WindowDoesNotFoundException, WindowDoesNotValidException
from velvane.geometry import Point
from x11_reliability import found, lists_only_live, XClient, finder_on

pytestmark = pytest.mark.skipif(
    bool(os.environ.get("VELVANE_SANITIZED")), reason="the sanitizers' own bookkeeping grows"
)

MEGABYTE = 1 << 20


@pytest.fixture(scope="module")
def operations(openbox):
    finder = finder_on(openbox)
    with XClient(openbox.display) as client:
        yield from _operations(finder, client)


def _operations(finder, client):
    for n in range(10):
        client.window(f"leak-{n} ✓", geometry=(20 * n, 20 * n, 100, 80))
    large = client.window("leak-large", geometry=(0, 0, 1280, 720))
    window = found(finder, "leak-9")
    large_window = found(finder, "leak-large")
    gone_window = client.window("leak-gone")
    gone = found(finder, "leak-gone")
    client.destroy(gone_window)
    lists_only_live(finder, gone="leak-gone")
    yield {
        "listing": (finder.get_all_windows, 3000),
        "titles": (finder.get_all_titles, 3000),
        "find-by-title": (lambda: finder.get_window_by_title("leak-0"), 3000),
        "find-by-pid": (lambda: finder.get_window_by_process_id(os.getpid()), 3000),
        "geometry": (lambda: (window.get_size(), window.get_points(), window.get_min_size(),
                              window.get_max_size(), window.get_process_id(), window.is_valid()),
                     2000),
        "title": (window.get_title, 3000),
        "actions": (lambda: (window.move(Point(180, 180)), window.to_background()), 2000),
        "screenshot": (window.get_screenshot, 2000),
        "not-found": (raises(WindowDoesNotFoundException,
                             lambda: finder.get_window_by_title("absent!")), 3000),
        "invalid-window": (raises(WindowDoesNotValidException, gone.get_screenshot), 3000),
        "large-screenshot": (large_window.get_screenshot, 100),
    }
    client.destroy(large)


NAMES = ["listing", "titles", "find-by-title", "find-by-pid", "geometry", "title", "actions",
         "screenshot", "not-found", "invalid-window", "large-screenshot"]


@pytest.mark.parametrize("name", NAMES)
def test_repeated_operation_leaves_memory_flat(operations, name):
    operation, repeats = operations[name]
    # A 1280x720 image is 2.7 MB: one may be alive at the measurement, none more. Its capture
    # takes a shared segment each time, so a hundred rounds already show one kept.
    bound = 1280 * 720 * 3 + MEGABYTE if name == "large-screenshot" else MEGABYTE
    assert growth(operation, repeats=repeats, warmup=max(5, repeats // 20)) < bound
