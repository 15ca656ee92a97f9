"""A thousand listings, reads and captures on KWin, failed calls and new finders included, leave
resident memory and the open file descriptors flat: each round's script file removed and its bus
messages freed, each capture's pipes closed and its helper reaped, each finder's bus connection
closed. KWin composites without a GPU here, so a capture is refused: by KWin up to 6.7 for an
ungranted program (velvane's own call, then its helper's), or cancelled with KWin's checks off
(as from KWin 6.8, velvane's call alone); each answer is checked against KWin's own.

Under the sanitizers only the descriptors are checked, as their own bookkeeping grows memory."""

import os

import pytest

import velvane
from finder_calls import found
from kwin_desktop import KWin
from kwin_reliability import Clients, own_order, own_read
from leakcheck import leftovers, raises
from processes import wait_for
from velvane.exceptions import PermissionDeniedException, WindowDoesNotValidException

SANITIZED = bool(os.environ.get("VELVANE_SANITIZED"))
MEGABYTE = 1 << 20
REPEATS = 1000


def refused(error, match, call):
    """An operation: `call()`, which must raise `error` with `match` in its text (each time)."""
    def operation():
        with pytest.raises(error, match=match):
            call()
    return operation


@pytest.fixture(scope="module")
def unchecked_kwin(tmp_path_factory):
    """A KWin with its capture checks off, as KWin is from 6.8 on: velvane's own call reaches
    KWin's capture, which cancels it."""
    with pytest.MonkeyPatch.context() as patch:
        patch.setenv("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1")
        desktop = KWin(tmp_path_factory.mktemp("kwin-unchecked"))
    yield desktop
    desktop.close()


@pytest.fixture(scope="module")
def operations(kwin, unchecked_kwin):
    clients = Clients(kwin)
    # The whole module on the shared KWin: the capture helper reaches the session bus that the
    # environment names, as any program does.
    with pytest.MonkeyPatch.context() as patch:
        try:
            unchecked_kwin.enter(patch)
            unchecked_kwin.foot("leak-cancelled")
            cancelled = found(velvane.get_finder(), "leak-cancelled")
            kwin.enter(patch)
            yield from kwin_operations(kwin, clients, cancelled)
        finally:
            clients.close()


def kwin_operations(kwin, clients, cancelled):
    clients.foot("leak-steady")
    finder = velvane.get_finder()
    window = found(finder, "leak-steady")
    order = own_order(kwin)
    _, _, x, y, width, height = own_read(kwin, "leak-steady")
    corners = [(x, y), (x + width, y), (x + width, y + height), (x, y + height)]
    closing = clients.foot("leak-gone")
    gone = found(finder, "leak-gone")
    kwin.close_client(closing)
    wait_for(lambda: not gone.is_valid(), "the closed window to be invalid")

    def listing():
        assert len(finder.get_all_windows()) == len(order)

    def reading():
        points = window.get_points()
        assert [(p.x, p.y) for p in (points.left_top, points.right_top, points.right_bottom,
                                     points.left_bottom)] == corners

    def new_finder():
        assert velvane.get_finder().get_all_titles() == order

    yield {
        "listing": (listing, REPEATS),
        "read": (reading, REPEATS),
        "capture-refused": (refused(PermissionDeniedException, "--grant", window.get_screenshot),
                            REPEATS),
        "capture-cancelled": (refused(RuntimeError, "KWin cancelled the capture",
                                      cancelled.get_screenshot), REPEATS),
        "closed-window": (raises(WindowDoesNotValidException, gone.get_title), REPEATS),
        "new-finder": (new_finder, 300),
    }


@pytest.mark.parametrize("name", ["listing", "read", "capture-refused", "capture-cancelled",
                                  "closed-window", "new-finder"])
def test_repeated_operation_leaves_memory_and_descriptors_flat(operations, name):
    operation, repeats = operations[name]
    grown, opened = leftovers(operation, repeats, warmup=max(5, repeats // 20))
    assert opened == {}
    if not SANITIZED:
        assert grown < MEGABYTE
