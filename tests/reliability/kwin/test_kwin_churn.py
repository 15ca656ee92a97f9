"""Windows of two GTK clients opening and closing in a loop on KWin while threads list, find,
read and capture (tests/reliability/churn.py): no crash, every call answers or raises the
documented error, and every answer is the right window's, its process the client that opened
it, a steady window's KWin's own, each capture refused as KWin refuses an ungranted program."""

import pytest

import velvane
from churn import CHURNING, churn_calls
from finder_calls import found
from kwin_reliability import own_read
from velvane.exceptions import PermissionDeniedException


def test_calls_while_windows_come_and_go(clients, title):
    steady = clients.foot(title)
    churning = {name: clients.churning(name, colour) for name, colour in CHURNING.items()}
    finder = velvane.get_finder()
    owners = {name: client.pid for name, client in churning.items()}
    owners[title] = steady.pid

    def capture(name, window):
        with pytest.raises(PermissionDeniedException, match="--grant"):
            window.get_screenshot()

    churn_calls(finder, found(finder, title), own_read(clients.kwin, title), owners, capture)
    assert all(client.process.poll() is None for client in churning.values()), \
        "a churning client stopped early"
