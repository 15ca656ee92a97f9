"""KWins for the KWin reliability tests, each started as Plasma's session starts it (through
kwin_wayland_wrapper, tests/kwin/kwin_desktop.py): one shared by the folder's tests (through the
session's registry, tests/kwin/kwin_fixtures.py), and one of a test's own for a test that stops or
kills it; and the clients a test opens, closed at its end,
which then waits until KWin lists none of their windows."""

import pathlib
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
TESTS = HERE.parents[1]
for folder in (TESTS / "wayland", TESTS / "kwin", HERE):
    if str(folder) not in sys.path:
        sys.path.insert(0, str(folder))

from kwin_desktop import KWin  # noqa: E402
from kwin_fixtures import shared_kwin  # noqa: E402
from kwin_reliability import RELIABILITY, Clients, need  # noqa: E402


@pytest.fixture(scope="session")
def kwin(shared_desktops):
    need(["foot"])
    return shared_kwin(shared_desktops, suite=RELIABILITY)


@pytest.fixture
def on_kwin(kwin, shared_desktops, monkeypatch):
    # Asked of the registry again, so that a KWin that exited under an earlier test is named so.
    shared_kwin(shared_desktops, suite=RELIABILITY).enter(monkeypatch)
    return kwin


@pytest.fixture
def own_kwin(tmp_path, monkeypatch):
    """A KWin for one test alone, which may stop or kill it."""
    need(["foot"])
    desktop = KWin(tmp_path)
    desktop.enter(monkeypatch)
    yield desktop
    desktop.close()


@pytest.fixture
def clients(on_kwin):
    started = Clients(on_kwin)
    yield started
    started.close()
