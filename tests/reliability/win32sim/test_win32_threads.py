"""Several Python threads sharing one finder and its windows while another opens and closes
windows on the simulated desktop.

Every call holds the interpreter lock from start to end, so no two calls run inside velvane at
once and nothing here races in its C++ code. What this checks is the interleaving of calls at
their boundaries, with windows vanishing between one call and the next (a window found by one
thread, destroyed before another reads it): no crash, no deadlock, and every answer agrees with
the desktop."""

import numpy as np
import pytest

from together import run_together
from velvane.exceptions import WindowDoesNotValidException
from velvane.geometry import Size

STABLE = [f"stable-{n}" for n in range(6)]


@pytest.fixture
def shared(desktop, finder):
    images = {}
    for n, title in enumerate(STABLE):
        handle = desktop.create(title, process_id=100 + n, rect=(n, n, n + 30 + n, n + 20))
        images[title] = np.full((20, 30 + n, 3), n * 10, np.uint8)
        desktop.paint(handle, images[title])
    windows = {title: finder.get_window_by_title(title) for title in STABLE}
    return finder, windows, images


def test_threads_share_one_finder_and_its_windows(desktop, shared):
    finder, windows, images = shared
    churned = []

    def churn():
        handle = desktop.create(f"churn-{len(churned)}", rect=(0, 0, 10, 10))
        churned.append(handle)
        if len(churned) > 3:
            desktop.destroy(churned[-4])

    def listing():
        titles = finder.get_all_titles()
        assert [t for t in titles if t.startswith("stable")] == STABLE[::-1]
        assert len(finder.get_all_windows()) >= len(STABLE)

    def searching():
        for n, title in enumerate(STABLE):
            assert finder.get_window_by_title(title).get_title() == title
            assert finder.get_window_by_process_id(100 + n).get_title() == title

    def reading():
        for n, (title, window) in enumerate(windows.items()):
            assert window.get_title() == title
            assert window.get_size() == Size(30 + n, 20)
            assert window.get_points().left_top.x == n
            np.testing.assert_array_equal(window.get_screenshot(), images[title])

    def churned_windows():
        for window in finder.get_all_windows():
            try:
                window.get_title()
                window.get_size()
            except WindowDoesNotValidException:
                pass

    run_together([churn, listing, searching, reading, reading, churned_windows], 2.0)
    assert desktop.gdi_objects() == 0
