"""Several Python threads sharing one finder and its windows on a managed X desktop.

Every call holds the interpreter lock from start to end, so no two calls run inside velvane at
once and nothing here races in its C++ code. What this checks is the interleaving of calls at
their boundaries: one connection's state (the window manager's check, remembered frames, the
shared-memory segment) left right by each call for the next, whichever thread makes it, with
no crash, no deadlock, and every answer the same as when asked alone."""

import numpy as np
import pytest

from together import run_together
from x11_reliability import found, lists_only_live
from processes import wait_for

COLOURS = [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00]


@pytest.fixture
def shared(client, finder):
    titles = [f"shared-{n}" for n in range(len(COLOURS))]
    for n, (title, colour) in enumerate(zip(titles, COLOURS)):
        client.window(title, geometry=(50 + 150 * n, 50 + 40 * n, 120 + n, 90), colour=colour)
    windows = {t: found(finder, t) for t in titles}
    alone = {t: (w.get_size(), w.get_points().left_top.x, w.get_process_id(), w.get_max_size())
             for t, w in windows.items()}
    yield windows, alone
    for window in list(client.windows):
        client.destroy(window)
    client.windows.clear()


def test_threads_share_one_finder_and_its_windows(finder, shared):
    windows, alone = shared
    titles = list(windows)

    def listing():
        listed = finder.get_all_titles()
        assert sorted(t for t in listed if t.startswith("shared-")) == titles
        assert len(finder.get_all_windows()) == len(listed)

    def searching():
        for title, window in windows.items():
            found = finder.get_window_by_title(title)
            assert found.get_title() == title
            assert finder.get_window_by_process_id(window.get_process_id()) is not None

    def reading():
        for title, window in windows.items():
            size, left, pid, maximum = alone[title]
            assert (window.get_size(), window.get_points().left_top.x, window.get_process_id(),
                    window.get_max_size()) == (size, left, pid, maximum)
            assert window.get_title() == title

    def capturing():
        for n, window in enumerate(windows.values()):
            image = window.get_screenshot()
            size = window.get_size()
            assert image.shape == (size.height, size.width, 3)
            red, green, blue = (COLOURS[n] >> 16) & 255, (COLOURS[n] >> 8) & 255, COLOURS[n] & 255
            assert np.array_equal(image[size.height // 2, size.width // 2], [red, green, blue])

    def drawn():
        try:
            capturing()
        except AssertionError:
            return False
        return True

    wait_for(drawn, "the windows drawn")
    lists_only_live(finder)
    run_together([listing, searching, reading, reading, capturing], 2.0)
