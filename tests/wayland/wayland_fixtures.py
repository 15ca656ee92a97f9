"""Headless Wayland compositors for the tests, one of each kind per test module, and the
clients a test opens on them (closed when the test ends): the fixtures of the Wayland suite
and of its reliability suite, whose conftest files import them.

A test reaches a compositor through `on_sway`, `on_labwc` or `on_weston`: these point
os.environ (WAYLAND_DISPLAY, XDG_RUNTIME_DIR, SWAYSOCK; DISPLAY unset) at it for the test,
so velvane.get_finder() called in the test finds it. A missing compositor, client or tool
leaves the test out through tests/needed.py, naming it.
"""

import itertools

import pytest

import needed
from wayland_desktop import Labwc, Sway, Weston

# What each compositor needs besides itself: grim reads the screen (labwc's mapped check and
# the capture tests), swaymsg is sway's own view of its windows.
COMPOSITORS = {
    "sway": (Sway, ["sway", "swaymsg", "grim"]),
    "labwc": (Labwc, ["labwc", "grim"]),
    "weston": (Weston, ["weston"]),
}
CLIENT_TOOLS = {"foot": ["foot"], "xterm": ["Xwayland", "xterm"]}


def gtk_missing():
    reason = needed.reason_for(modules=["gi"])
    if reason:
        return reason
    import gi
    try:
        gi.require_version("Gtk", "3.0")
    except ValueError:
        return "missing: GTK 3 for Python (gir1.2-gtk-3.0)"
    return None


def need(programs=(), reason=None):
    reason = reason or needed.reason_for(programs)
    if reason:
        needed.unavailable(reason)


def _compositor(kind, tmp_path_factory):
    cls, tools = COMPOSITORS[kind]
    need(tools)
    compositor = cls(tmp_path_factory.mktemp(kind))
    yield compositor
    compositor.close()


@pytest.fixture(scope="module")
def sway(tmp_path_factory):
    yield from _compositor("sway", tmp_path_factory)


@pytest.fixture(scope="module")
def labwc(tmp_path_factory):
    yield from _compositor("labwc", tmp_path_factory)


@pytest.fixture(scope="module")
def weston(tmp_path_factory):
    yield from _compositor("weston", tmp_path_factory)


@pytest.fixture
def on_sway(sway, monkeypatch):
    sway.enter(monkeypatch)
    return sway


@pytest.fixture
def on_labwc(labwc, monkeypatch):
    labwc.enter(monkeypatch)
    return labwc


@pytest.fixture
def on_weston(weston, monkeypatch):
    weston.enter(monkeypatch)
    return weston


@pytest.fixture(params=["sway", "labwc"])
def on_wlroots(request, monkeypatch):
    """Each compositor that offers the toplevel protocols in turn."""
    compositor = request.getfixturevalue(request.param)
    compositor.enter(monkeypatch)
    return compositor


class Clients:
    """Client windows of one test on one compositor, closed when the test ends."""

    def __init__(self, compositor):
        self.compositor = compositor
        self.started = []

    def foot(self, title, colour="336699", size=None):
        need(CLIENT_TOOLS["foot"])
        return self._keep(self.compositor.foot(title, colour, size))

    def gtk(self, title, colour="cc3311", size="320x240"):
        need(reason=gtk_missing())
        return self._keep(self.compositor.gtk(title, colour, size))

    def xterm(self, title):
        need(CLIENT_TOOLS["xterm"])
        return self._keep(self.compositor.xterm(title))

    def _keep(self, client):
        self.started.append(client)
        return client

    def close(self):
        for client in self.started:
            self.compositor.close_client(client)


def _clients_on(compositor):
    started = Clients(compositor)
    yield started
    started.close()


@pytest.fixture
def sway_clients(sway):
    yield from _clients_on(sway)


@pytest.fixture
def labwc_clients(labwc):
    yield from _clients_on(labwc)


@pytest.fixture
def wlroots_clients(on_wlroots):
    yield from _clients_on(on_wlroots)


_counter = itertools.count()


@pytest.fixture
def title(request):
    """A title no other window of the run has."""
    return f"velvane-{next(_counter)}-{request.node.name[:20]}"
