"""A thousand listings, reads and captures under GNOME Shell, failed calls and new finders
included, leave resident memory and the open file descriptors flat: each call's bus messages
freed, each capture's memory file closed and unmapped, each finder's bus connection closed. Each
answer is checked against the shell's own (the suite's probe) and the colour the window paints.

Under the sanitizers only the descriptors are checked, as their own bookkeeping grows memory."""

import os

import pytest

import velvane
from finder_calls import found
from gnome_reliability import own_order, own_read, shown_foot
from leakcheck import leftovers, raises
from processes import wait_for
from velvane.exceptions import WindowDoesNotValidException
from wayland_desktop import centre, rgb
from wayland_fixtures import Clients

SANITIZED = bool(os.environ.get("VELVANE_SANITIZED"))
MEGABYTE = 1 << 20
REPEATS = 1000
COLOUR = "d2691e"


@pytest.fixture(scope="module")
def operations(shells):
    shell = shells.get()
    clients = Clients(shell)
    with pytest.MonkeyPatch.context() as patch:
        shell.enter(patch)
        try:
            yield from shell_operations(shell, clients)
        finally:
            clients.close()


def shell_operations(shell, clients):
    shown_foot(shell, clients, "leak-steady", COLOUR, "80x60")
    finder = velvane.get_finder()
    window = found(finder, "leak-steady")
    order = own_order(shell)
    _, _, x, y, width, height = own_read(shell, "leak-steady")
    corners = [(x, y), (x + width, y), (x + width, y + height), (x, y + height)]
    closing = clients.foot("leak-gone")
    gone = found(finder, "leak-gone")
    shell.close_client(closing)
    wait_for(lambda: not gone.is_valid(), "the closed window to be invalid")

    def listing():
        assert len(finder.get_all_windows()) == len(order)

    def reading():
        points = window.get_points()
        assert [(p.x, p.y) for p in (points.left_top, points.right_top, points.right_bottom,
                                     points.left_bottom)] == corners

    def capture():
        image = window.get_screenshot()
        assert image.shape == (height, width, 3) and centre(image) == rgb(COLOUR)

    def new_finder():
        assert velvane.get_finder().get_all_titles() == order

    yield {
        "listing": (listing, REPEATS),
        "read": (reading, REPEATS),
        "capture": (capture, REPEATS),
        "closed-window": (raises(WindowDoesNotValidException, gone.get_screenshot), REPEATS),
        "new-finder": (new_finder, 300),
    }


@pytest.mark.parametrize("name", ["listing", "read", "capture", "closed-window", "new-finder"])
def test_repeated_operation_leaves_memory_and_descriptors_flat(operations, name):
    operation, repeats = operations[name]
    grown, opened = leftovers(operation, repeats, warmup=max(5, repeats // 20))
    assert opened == {}
    if not SANITIZED:
        assert grown < MEGABYTE
