"""A fresh simulated desktop per test, velvane over it, and a way to open named windows."""

import pytest

import velvane
import velvane_desktop


@pytest.fixture
def desktop():
    velvane_desktop.reset()
    yield velvane_desktop
    velvane_desktop.reset()


@pytest.fixture
def finder(desktop):
    return velvane.get_finder()


@pytest.fixture
def opened(desktop, finder):
    """Opens a window; returns its handle and velvane's Window for it."""

    def open_window(title="window", **setup):
        handle = desktop.create(title, **setup)
        return handle, finder.get_window_by_title(title)

    return open_window
