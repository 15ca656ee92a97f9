"""Several Python threads sharing one finder and its windows on KWin: listing, finding, reading
and capturing at once, every answer KWin's own and every capture refused as it is alone.

A call holds the interpreter lock from start to end, so no two threads are inside velvane at
once and the finder's one bus connection (sd-bus allows one thread at a time on it) is never
used by two: what this checks is the connection and the channel's state left right by each
round for the next, whichever thread makes it."""

import pytest

import velvane
from finder_calls import found
from kwin_reliability import own_order, own_read
from shared_finder import share_one_finder
from velvane.exceptions import PermissionDeniedException

WINDOWS = 4


def test_threads_share_one_finder_and_its_windows(clients, title):
    for n in range(WINDOWS):
        clients.foot(f"{title}-{n}")
    finder = velvane.get_finder()
    windows = {f"{title}-{n}": found(finder, f"{title}-{n}") for n in range(WINDOWS)}
    own = {name: own_read(clients.kwin, name) for name in windows}

    def capture(name, window):
        with pytest.raises(PermissionDeniedException, match="--grant"):
            window.get_screenshot()

    share_one_finder(finder, windows, own, own_order(clients.kwin), capture)
