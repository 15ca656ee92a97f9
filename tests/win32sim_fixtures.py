"""Fixtures for the suites over the simulated Win32 desktop: a fresh desktop per test,
velvane over it, and a way to open named windows. The suites' conftest files import them."""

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
    """Opens a window on the simulated desktop; returns its handle and velvane's Window."""

    def open_window(title="window", **setup):
        handle = desktop.create(title, **setup)
        return handle, finder.get_window_by_title(title)

    return open_window
