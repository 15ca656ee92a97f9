"""The KWin suite's headless KWin, shared by the session, and the clients each test opens on
it (closed when the test ends, which then waits until KWin lists none of their windows)."""

import pathlib
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(1, str(HERE.parent / "wayland"))

import needed  # noqa: E402
from kwin_desktop import NEEDS, KWin  # noqa: E402

CLIENT_TOOLS = {"foot": ["foot"], "xterm": ["xterm"], "gtk": []}


class Shared:
    home = None
    kwin = None
    failed = None


@pytest.fixture(scope="session")
def kwin_session(tmp_path_factory):
    yield Shared
    if Shared.kwin:
        Shared.kwin.close()
        Shared.kwin = None


@pytest.fixture
def kwin(kwin_session, tmp_path_factory):
    reason = needed.reason_for(NEEDS)
    if reason:
        needed.unavailable(reason)
    if Shared.failed:
        raise Shared.failed
    if Shared.kwin is None:
        try:
            Shared.kwin = KWin(tmp_path_factory.mktemp("kwin"))
        except Exception as error:
            Shared.failed = error
            raise
    if Shared.kwin.process.poll() is not None:
        raise AssertionError(f"the shared KWin exited during an earlier test: {Shared.kwin.log_text()}")
    return Shared.kwin


@pytest.fixture
def on_kwin(kwin, monkeypatch):
    kwin.enter(monkeypatch)
    return kwin


class Clients:
    def __init__(self, kwin):
        self.kwin = kwin
        self.started = []
        self.listed = kwin.listing()

    def open(self, kind, title):
        if kind == "gtk":
            from wayland_fixtures import gtk_missing
            reason = gtk_missing()
        else:
            reason = needed.reason_for(CLIENT_TOOLS[kind])
        if reason:
            needed.unavailable(reason)
        client = getattr(self.kwin, kind)(title)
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


_counter = iter(range(10**9))


@pytest.fixture
def title(request):
    """A title no other window of the run has."""
    return f"velvane-{next(_counter)}-{request.node.name[:20]}"
