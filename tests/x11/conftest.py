"""Private X desktops for the X11 backend's tests, with the module pointed at one of them.

The core tests run once per desktop: openbox, fluxbox and no window manager at all; the
tests of how window managers stack and switch desktops run under openbox, fluxbox and icewm.
VELVANE_X11_WMS (comma-separated) narrows those lists, for instance to "openbox".
"""

import itertools
import os
import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import needed  # noqa: E402
import velvane  # noqa: E402
from x11_desktop import Desktop  # noqa: E402

TOOLS = ["Xvfb", "openbox", "fluxbox", "icewm", "twm", "i3", "wmctrl", "xdotool", "xprop", "xwininfo", "xterm", "xmessage"]
NARROWED = [wm for wm in os.environ.get("VELVANE_X11_WMS", "").split(",") if wm]
WMS = NARROWED or ["openbox", "fluxbox", "none"]
EVERY_WM = [wm for wm in ("openbox", "fluxbox", "icewm") if not NARROWED or wm in NARROWED]
# A server without the extensions the backend prefers, to exercise its fallbacks.
PLAIN_EXTENSIONS = ("Composite", "MIT-SHM", "X-Resource")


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


def pytest_collection_modifyitems(config, items):
    reason = needed.reason_for(TOOLS, modules=["Xlib", "tkinter"])
    if not reason and not _has_x11_backend():
        reason = "this velvane was built without the X11 backend"
    if reason:
        needed.mark_folder(items, pathlib.Path(__file__).resolve().parent, reason)


class Desktops:
    """Starts each kind of desktop once, on first use, and stops them all at the end."""

    def __init__(self, home):
        self.home = home
        self.started = {}

    def get(self, kind):
        if kind not in self.started:
            home = self.home / kind
            home.mkdir()
            if kind == "plain":
                self.started[kind] = Desktop("none", home, PLAIN_EXTENSIONS)
            else:
                self.started[kind] = Desktop(kind, home)
        return self.started[kind]

    def close(self):
        for desktop in self.started.values():
            desktop.close()


@pytest.fixture(scope="session")
def desktops(tmp_path_factory):
    started = Desktops(tmp_path_factory.mktemp("desktops"))
    yield started
    started.close()


@pytest.fixture(scope="session", params=WMS)
def desktop(request, desktops):
    """Each desktop of the core suite in turn."""
    return desktops.get(request.param)


@pytest.fixture(scope="session")
def openbox(desktops):
    return desktops.get("openbox")


@pytest.fixture(scope="session", params=[wm for wm in WMS if wm != "none"])
def managed(request, desktops):
    """Each desktop with a window manager."""
    return desktops.get(request.param)


@pytest.fixture(scope="session", params=EVERY_WM)
def every_wm(request, desktops):
    """Each window manager the stacking and desktop tests run under."""
    return desktops.get(request.param)


@pytest.fixture(scope="session")
def plain(desktops):
    return desktops.get("plain")


_counter = itertools.count()


@pytest.fixture
def title(request):
    """A title no other window of the run has."""
    return f"velvane-{next(_counter)}-{request.node.name[:20]}"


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
def managed_finder(managed):
    return _finder_on(managed)


@pytest.fixture
def managed_clients(managed):
    yield from _clients_on(managed)


@pytest.fixture
def every_wm_finder(every_wm):
    return _finder_on(every_wm)


@pytest.fixture
def every_wm_clients(every_wm):
    yield from _clients_on(every_wm)


@pytest.fixture
def plain_finder(plain):
    return _finder_on(plain)


@pytest.fixture
def plain_clients(plain):
    yield from _clients_on(plain)


@pytest.fixture
def named_desktop(request, desktops):
    """The desktop a test names through indirect parametrisation: a window manager, or "none"."""
    return desktops.get(request.param)


@pytest.fixture
def named_finder(named_desktop):
    return _finder_on(named_desktop)


@pytest.fixture
def named_clients(named_desktop):
    yield from _clients_on(named_desktop)
