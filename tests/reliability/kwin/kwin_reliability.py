"""What the KWin reliability tests share: the tools a KWin of theirs needs, the clients a test
opens on it, and what KWin itself says of a window, in the terms velvane answers in."""

import math
import subprocess
import sys

import needed
from churn import CHURN_CLIENT
from kwin_desktop import NEEDS
from wayland_desktop import read_line
from wayland_fixtures import gtk_missing

# The key of the folder's shared KWin among the session's (kwin_fixtures.shared_kwin).
RELIABILITY = "kwin-reliability"


def need(programs=(), reason=None):
    reason = reason or needed.reason_for([*NEEDS, *programs])
    if reason:
        needed.unavailable(reason)


class Clients:
    """The windows one test opens on a KWin: foot windows, and GTK clients that open and close
    windows in a loop (tests/reliability/churn.py)."""

    def __init__(self, kwin):
        self.kwin = kwin
        self.started = []
        self.listed = kwin.listing()

    def foot(self, title):
        self.started.append(self.kwin.foot(title))
        return self.started[-1]

    def churning(self, name, colour):
        """A churning GTK client, once it has shown its first window."""
        need(reason=gtk_missing())
        client = self.kwin.spawn([sys.executable, str(CHURN_CLIENT), name, colour], name,
                                 dict(self.kwin.env, GDK_BACKEND="wayland"),
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.started.append(client)
        assert read_line(client.process.stdout) == "ready", f"{name} showed no window"
        return client

    def close(self):
        for client in self.started:
            if client.process.stdin:
                client.process.stdin.close()
            self.kwin.close_client(client)
        self.kwin.wait_gone(self.listed)


def whole(value):
    """A coordinate of KWin's (floating point: a window may be placed at 318.67) rounded to the
    nearest pixel, halves away from zero."""
    return int(math.copysign(math.floor(abs(value) + 0.5), value))


def own_read(kwin, title):
    """KWin's own answer for the window titled `title`, as shared_finder.read gives velvane's."""
    own = kwin.window(title)
    return (own["title"], own["pid"], *(whole(own[side]) for side in ("x", "y", "width", "height")))


def own_order(kwin):
    """KWin's own listing of its windows' titles, top-most first."""
    return [window["title"] for window in reversed(kwin.stacking())]
