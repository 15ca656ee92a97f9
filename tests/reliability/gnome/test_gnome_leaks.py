"""A thousand listings, reads and captures under GNOME Shell, failed calls and new finders
included, leave resident memory and the open file descriptors flat: each call's bus messages
freed, each capture's memory file closed and unmapped, each finder's bus connection closed. Each
answer is checked against the shell's own (the suite's probe) and the colour the window paints.

Under the sanitizers only the descriptors are checked, as their own bookkeeping grows memory."""

import pytest

from gnome_fixtures import shared_shell
from gnome_reliability import own_order, own_read, shown_foot
from leak_table import Steady, assert_flat
from leakcheck import raises
from velvane.exceptions import WindowDoesNotValidException
from wayland_desktop import centre, rgb
from wayland_fixtures import Clients

REPEATS = 1000
COLOUR = "d2691e"


@pytest.fixture(scope="module")
def operations(shared_desktops):
    shell = shared_shell(shared_desktops)
    clients = Clients(shell)
    with pytest.MonkeyPatch.context() as patch:
        shell.enter(patch)
        try:
            yield from shell_operations(shell, clients)
        finally:
            clients.close()


def shell_operations(shell, clients):
    shown_foot(shell, clients, "leak-steady", COLOUR, "80x60")
    steady = Steady(shell, clients, own_order, own_read, REPEATS)

    def capture():
        image = steady.window.get_screenshot()
        assert image.shape == (steady.height, steady.width, 3) and centre(image) == rgb(COLOUR)

    yield {
        **steady.rows,
        "capture": (capture, REPEATS),
        "closed-window": (raises(WindowDoesNotValidException, steady.gone.get_screenshot), REPEATS),
    }


@pytest.mark.parametrize("name", ["listing", "read", "capture", "closed-window", "new-finder"])
def test_repeated_operation_leaves_memory_and_descriptors_flat(operations, name):
    assert_flat(operations, name)
