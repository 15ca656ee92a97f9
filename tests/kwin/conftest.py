"""The KWin suite's headless KWins, shared by the session (one started through Plasma's
wrapper, which every test gets, and one started directly, for the modules that ask for it with
a `launch` fixture of their own), and the clients each test opens on them (closed when the test
ends, which then waits until KWin lists none of their windows)."""

import pathlib
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(1, str(HERE.parent / "wayland"))

import needed  # noqa: E402
import releases  # noqa: E402
from kwin_desktop import NEEDS  # noqa: E402
from kwin_fixtures import shared_kwin  # noqa: E402

CLIENT_TOOLS = {"foot": ["foot"], "xterm": ["xterm"], "gtk": []}


@pytest.fixture
def launch():
    """How the shared KWin is started: as Plasma's session starts it."""
    return "wrapper"


@pytest.fixture
def kwin(shared_desktops, launch):
    missing = releases.missing(NEEDS)
    if missing:
        needed.unavailable("missing: " + ", ".join(missing))
    return shared_kwin(shared_desktops, launch)


@pytest.fixture
def on_kwin(kwin, monkeypatch):
    kwin.enter(monkeypatch)
    return kwin


class Clients:
    def __init__(self, kwin):
        self.kwin = kwin
        self.started = []
        self.listed = kwin.listing()

    def open(self, kind, title, *options):
        if kind == "gtk":
            from wayland_fixtures import gtk_missing
            reason = gtk_missing()
        else:
            reason = needed.reason_for(CLIENT_TOOLS[kind])
        if reason:
            needed.unavailable(reason)
        client = getattr(self.kwin, kind)(title, *options)
        self.started.append(client)
        return client

    def close(self):
        for client in self.started:
            self.kwin.close_client(client)
        self.kwin.wait_gone(self.listed)


@pytest.fixture
def clients(on_kwin):
    started = Clients(on_kwin)
    yield started
    started.close()
