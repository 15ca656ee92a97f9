"""Listing and capturing thousands of times under sway and labwc, failed calls and new finders
included, leaves resident memory and the open file descriptors flat: each capture's memory
file, pool, buffer and mapping released, each finder's sockets closed.

Under the sanitizers only the descriptors are checked, as their own bookkeeping grows memory."""

import pytest

import velvane
from leak_table import assert_flat
from leakcheck import raises
from processes import wait_for
from velvane.exceptions import WindowDoesNotValidException
from wayland_desktop import centre, rgb
from wayland_fixtures import Clients, shared_compositor
from wayland_reliability import found, small_window

COLOUR = "d2691e"


def captured(window):
    def operation():
        assert centre(window.get_screenshot()) == rgb(COLOUR)
    return operation


@pytest.fixture(scope="module", params=["sway", "labwc"])
def operations(request, shared_desktops):
    compositor = shared_compositor(shared_desktops, request.param)
    clients = Clients(compositor)
    with pytest.MonkeyPatch.context() as patch:
        compositor.enter(patch)
        try:
            finder = velvane.get_finder()
            small_window(compositor, clients, "leak-small", COLOUR)
            window = found(finder, "leak-small")
            closing = clients.foot("leak-gone")
            gone = found(finder, "leak-gone")
            compositor.close_client(closing)
            wait_for(lambda: not gone.is_valid(), "the closed window to be invalid")
            yield {
                "listing": (finder.get_all_windows, 20000),
                "capture": (captured(window), 2000),
                "closed-window": (raises(WindowDoesNotValidException, gone.get_screenshot), 2000),
                "new-finder": (velvane.get_finder, 500),
            }
        finally:
            clients.close()


@pytest.mark.parametrize("name", ["listing", "capture", "closed-window", "new-finder"])
def test_repeated_operation_leaves_memory_and_descriptors_flat(operations, name):
    assert_flat(operations, name)
