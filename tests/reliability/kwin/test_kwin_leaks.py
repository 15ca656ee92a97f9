"""A thousand listings, reads and captures on KWin, failed calls and new finders included, leave
resident memory and the open file descriptors flat: each round's script file removed and its bus
messages freed, each capture's pipes closed and its helper reaped, each finder's bus connection
closed. KWin composites without a GPU here, so a capture is refused: by KWin up to 6.7 for an
ungranted program (velvane's own call, then its helper's), or cancelled with KWin's checks off
(as from KWin 6.8, velvane's call alone); each answer is checked against KWin's own.

Under the sanitizers only the descriptors are checked, as their own bookkeeping grows memory."""

import pytest

import velvane
from finder_calls import found
from kwin_desktop import KWin
from kwin_reliability import Clients, own_order, own_read
from leak_table import Steady, assert_flat
from leakcheck import raises
from velvane.exceptions import PermissionDeniedException, WindowDoesNotValidException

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
    steady = Steady(kwin, clients, own_order, own_read, REPEATS)
    yield {
        **steady.rows,
        "capture-refused": (refused(PermissionDeniedException, "--grant", steady.window.get_screenshot),
                            REPEATS),
        "capture-cancelled": (refused(RuntimeError, "KWin cancelled the capture",
                                      cancelled.get_screenshot), REPEATS),
        "closed-window": (raises(WindowDoesNotValidException, steady.gone.get_title), REPEATS),
    }


@pytest.mark.parametrize("name", ["listing", "read", "capture-refused", "capture-cancelled",
                                  "closed-window", "new-finder"])
def test_repeated_operation_leaves_memory_and_descriptors_flat(operations, name):
    assert_flat(operations, name)
