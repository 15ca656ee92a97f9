"""The GNOME suite's headless GNOME Shell, started once per test session and shared, and the
clients a test opens on it.

A test reaches the shell through `on_gnome`, which points os.environ (WAYLAND_DISPLAY,
XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS; DISPLAY unset) at it, so velvane.get_finder() called
in the test finds it through velvane's extension. `gnome_clients` are closed when the test ends,
which then waits until the shell lists none of their windows. A test that stops or breaks its
shell starts one of its own (`own_shell`).
"""

import pytest

import needed
from gnome_desktop import GnomeShell
from wayland_fixtures import Clients

TOOLS = ["gnome-shell", "dbus-daemon"]


class Shells:
    """The session's one shared shell, started on first use."""

    def __init__(self):
        self.home = None
        self.shell = None
        self.failed = None

    def get(self):
        reason = needed.reason_for(TOOLS, modules=["gi"])
        if reason:
            needed.unavailable(reason)
        if self.failed:
            raise self.failed
        if self.shell is None:
            try:
                self.shell = GnomeShell(self.home)
            except Exception as error:
                self.failed = error
                raise
            self.shell.hide_overview()
        if self.shell.process.poll() is not None:
            raise AssertionError(f"the shared gnome-shell exited with {self.shell.process.returncode} "
                                 f"during an earlier test: {self.shell.log_text()}")
        return self.shell

    def close(self):
        if self.shell:
            self.shell.close()
            self.shell = None


SHARED = Shells()


@pytest.fixture(scope="session")
def shells(tmp_path_factory):
    if SHARED.home is None:
        SHARED.home = tmp_path_factory.mktemp("gnome-shell")
    yield SHARED
    SHARED.close()


@pytest.fixture
def gnome(shells):
    return shells.get()


@pytest.fixture
def on_gnome(gnome, monkeypatch):
    gnome.enter(monkeypatch)
    return gnome


@pytest.fixture
def gnome_clients(gnome):
    started = Clients(gnome)
    yield started
    started.close()


@pytest.fixture
def own_shell(tmp_path, monkeypatch):
    """A shell of the test's own, which it may stop; closed at the end."""
    reason = needed.reason_for(TOOLS, modules=["gi"])
    if reason:
        needed.unavailable(reason)
    home = tmp_path / "shell"
    home.mkdir()
    shell = GnomeShell(home)
    try:
        shell.enter(monkeypatch)
        yield shell
    finally:
        shell.close()
