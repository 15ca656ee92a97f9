"""Headless Wayland compositors for the tests, each kind started once per test session and
shared, and the clients a test opens on them: the fixtures of the Wayland suite and of its
reliability suite, whose conftest files import them.

A test reaches a compositor through `on_sway`, `on_labwc` or `on_weston`: these point
os.environ (WAYLAND_DISPLAY, XDG_RUNTIME_DIR, SWAYSOCK; DISPLAY unset) at it for the test,
so velvane.get_finder() called in the test finds it. A missing compositor, client or tool
leaves the test out through tests/needed.py, naming it.

Sharing leaves no test depending on another: the clients a test opens (`sway_clients`,
`labwc_clients`, `wlroots_clients`) are closed when it ends, and the test waits until the
compositor lists none of their windows. A test that stops, kills or breaks its compositor on
purpose starts one of its own instead (the reliability suite's `own_compositor`).
"""


import pytest

import needed
import releases
from wayland_desktop import Labwc, Sway, Weston

# What each compositor needs besides itself: grim reads the screen (labwc's mapped check and
# the capture tests), swaymsg is sway's own view of its windows.
COMPOSITORS = {
    "sway": (Sway, ["sway", "swaymsg", "grim"]),
    "labwc": (Labwc, ["labwc", "grim"]),
    "weston": (Weston, ["weston"]),
}
CLIENT_TOOLS = {"foot": ["foot"], "xterm": ["Xwayland", "xterm"]}
# The wlroots desktops each release is tested with: Debian 12's is sway alone (its root has no
# labwc). weston, the compositor that lists no windows, is the development root's in every run.
RELEASED = {"bookworm": {"sway"}, "trixie": {"sway", "labwc"}}


def need_compositor(kind):
    """Leaves the test out where the release is not tested with `kind`; else fails it, naming
    the program, where the release's root lacks it."""
    cls, tools = COMPOSITORS[kind]
    if releases.NAME and cls.released and kind not in RELEASED.get(releases.NAME, {kind}):
        pytest.skip(f"{releases.label()}'s desktops have no {kind}")
    own = [kind] if cls.released else []
    missing = releases.missing(own) + needed.missing_programs([t for t in tools if t not in own])
    if missing:
        needed.unavailable("missing: " + ", ".join(missing))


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


def shared_compositor(shared_desktops, kind):
    """The session's one `kind` of compositor (tests/processes.py), started on first use."""
    cls, _ = COMPOSITORS[kind]
    need_compositor(kind)
    return shared_desktops.get(kind, cls)


# Asked of the registry by each test, so that a test finds a shared compositor that has exited
# under an earlier one named as such.
@pytest.fixture
def sway(shared_desktops):
    return shared_compositor(shared_desktops, "sway")


@pytest.fixture
def labwc(shared_desktops):
    return shared_compositor(shared_desktops, "labwc")


@pytest.fixture
def weston(shared_desktops):
    return shared_compositor(shared_desktops, "weston")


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
    """Client windows of one test on one compositor, closed when the test ends, which then waits
    until the compositor lists none of the windows opened since."""

    def __init__(self, compositor):
        self.compositor = compositor
        self.started = []
        self.listed = compositor.listing()

    def foot(self, title, colour="336699", size=None):
        need(CLIENT_TOOLS["foot"])
        return self._keep(self.compositor.foot(title, colour, size))

    def gtk(self, title, colour="cc3311", size="320x240"):
        need(reason=gtk_missing())
        return self._keep(self.compositor.gtk(title, colour, size))

    def xterm(self, title):
        need(CLIENT_TOOLS["xterm"])
        return self._keep(self.compositor.xterm(title))

    def spawn(self, args, title, colour="", **kwargs):
        """Any other client (Compositor.spawn)."""
        return self._keep(self.compositor.spawn(args, title, colour, **kwargs))

    def _keep(self, client):
        self.started.append(client)
        return client

    def close(self):
        for client in self.started:
            self.compositor.close_client(client)
        self.compositor.wait_gone(self.listed)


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
