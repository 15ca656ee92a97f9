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
import releases
from gnome_desktop import GnomeShell
from wayland_fixtures import Clients

TOOLS = ["gnome-shell", "dbus-daemon"]
# The programs that must be the shell's release's own (tests/releases.py starts them in its root).
DESKTOP_TOOLS = {"gnome-shell", "dbus-daemon", "gnome-extensions", "gsettings"}


def reason_for(tools):
    """What is missing of `tools` (the desktop's in its release's root, the rest here) and of
    the Python modules the suite needs, or None."""
    desktop = releases.missing([t for t in tools if t in DESKTOP_TOOLS])
    here = needed.reason_for([t for t in tools if t not in DESKTOP_TOOLS], modules=["gi"])
    if not desktop:
        return here
    return "missing: " + ", ".join(desktop) + (f"; {here}" if here else "")


def need_shell():
    reason = reason_for(TOOLS)
    if reason:
        needed.unavailable(reason)


def started_shell(home):
    shell = GnomeShell(home)
    shell.hide_overview()
    return shell


def shared_shell(shared_desktops):
    """The session's one shared shell (tests/processes.py), started on first use; for a fixture
    of a wider scope than a test's too."""
    need_shell()
    return shared_desktops.get("gnome-shell", started_shell)


@pytest.fixture
def gnome(shared_desktops):
    return shared_shell(shared_desktops)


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
    need_shell()
    home = tmp_path / "shell"
    home.mkdir()
    shell = GnomeShell(home)
    try:
        shell.enter(monkeypatch)
        yield shell
    finally:
        shell.close()
