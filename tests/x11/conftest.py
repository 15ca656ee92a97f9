"""Private X desktops for the X11 backend's tests, with the module pointed at one of them.

A test that takes the `desktop` fixture (or `finder`, `clients`) runs once under every window
manager of x11_desktop.MANAGERS it applies to, and once without any: `@pytest.mark.needs(...)`
names what it needs of the window manager ("wm" for any, or a field of Manager, such as
"maximises"); `@pytest.mark.under(...)` names the window managers of a test of one kind of
window manager. VELVANE_X11_WMS (comma-separated) narrows the list, for instance to "openbox".
"""

import os
import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import needed  # noqa: E402
import velvane  # noqa: E402
from x11_desktop import MANAGERS  # noqa: E402
from x11_fixtures import shared_desktop  # noqa: E402

TOOLS = ["Xvfb", "openbox", "fluxbox", "icewm", "twm", "i3", "jwm", "xfwm4", "xfconf-query", "dbus-daemon",
         "picom", "wmctrl", "xdotool", "xprop", "xwininfo", "xterm", "xmessage"]
NARROWED = [wm for wm in os.environ.get("VELVANE_X11_WMS", "").split(",") if wm]
KINDS = [kind for kind in MANAGERS if not NARROWED or kind in NARROWED]


def _has_x11_backend():
    saved = os.environ.pop("DISPLAY", None)
    try:
        velvane.get_finder()
    except RuntimeError as error:
        return "without a window backend" not in str(error)
    finally:
        if saved is not None:
            os.environ["DISPLAY"] = saved
    return True


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "needs(*traits): what the test needs of the window manager (tests/x11/conftest.py)")
    config.addinivalue_line("markers", "under(*kinds): the only desktops the test runs on")


def pytest_generate_tests(metafunc):
    if "desktop" not in metafunc.fixturenames:
        return
    needs = [trait for marker in metafunc.definition.iter_markers("needs") for trait in marker.args]
    under = [kind for marker in metafunc.definition.iter_markers("under") for kind in marker.args]
    kinds = [kind for kind in KINDS if all(getattr(MANAGERS[kind], trait) for trait in needs)
             and (not under or kind in under)]
    metafunc.parametrize("desktop", kinds, indirect=True, scope="session")


def pytest_collection_modifyitems(config, items):
    reason = needed.reason_for(TOOLS, modules=["Xlib", "tkinter"])
    if not reason and not _has_x11_backend():
        reason = "this velvane was built without the X11 backend"
    if reason:
        needed.mark_folder(items, pathlib.Path(__file__).resolve().parent, reason)


@pytest.fixture(scope="session")
def desktop(request, shared_desktops):
    """Each desktop the test applies to in turn (pytest_generate_tests)."""
    return shared_desktop(shared_desktops, request.param)


@pytest.fixture(scope="session")
def openbox(shared_desktops):
    return shared_desktop(shared_desktops, "openbox")


@pytest.fixture(scope="session")
def plain(shared_desktops):
    return shared_desktop(shared_desktops, "plain")


class Clients:
    """Client windows of one test, closed when it ends."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.started = []

    def _keep(self, client):
        self.started.append(client)
        return client

    def tk(self, *args, **kwargs):
        return self._keep(self.desktop.tk(*args, **kwargs))

    def bare(self, *options):
        return self._keep(self.desktop.bare(*options))

    def program(self, args, title):
        return self._keep(self.desktop.program(args, title))

    def close(self):
        for client in self.started:
            if client.process in self.desktop.processes:
                self.desktop.close_client(client)


def _clients_on(desktop):
    started = Clients(desktop)
    yield started
    started.close()


def _finder_on(desktop):
    os.environ["DISPLAY"] = desktop.display
    os.environ.pop("XAUTHORITY", None)
    return velvane.get_finder()


@pytest.fixture
def finder(desktop):
    return _finder_on(desktop)


@pytest.fixture
def clients(desktop):
    yield from _clients_on(desktop)


@pytest.fixture
def finder_on_openbox(openbox):
    return _finder_on(openbox)


@pytest.fixture
def plain_finder(plain):
    return _finder_on(plain)


@pytest.fixture
def plain_clients(plain):
    yield from _clients_on(plain)
