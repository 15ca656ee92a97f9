"""A window's state, its class and the active window, each after a change made by something
other than velvane (the desktop's own command, a task bar, the client itself) and checked
against the desktop's own answer: sway's tree under sway; under labwc, which has no channel of
its own, what a second client of the tests' own reads from the compositor's foreign-toplevel
states (toplevel_states.py); and the screen, which shows a window unless it is minimised."""

import dataclasses

import pytest

import velvane
from velvane.exceptions import (PermissionDeniedException, WindowDoesNotFoundException,
                                WindowDoesNotValidException)
from processes import wait_for
from toplevel_states import Toplevels

COLOURS = {"foot": "2a6f9e", "gtk": "9e2a6f"}


@dataclasses.dataclass
class Desk:
    compositor: object
    clients: object
    taskbar: Toplevels

    @property
    def name(self):
        return self.compositor.name

    def open(self, kind, title):
        if kind == "xterm":
            return self.clients.xterm(title)
        return getattr(self.clients, kind)(title, COLOURS[kind])

    def says(self, title):
        """The states the desktop itself gives the window. sway's tree has no minimised or
        maximised window (sway has neither state): a view is focused, fullscreen or neither."""
        if self.name == "sway":
            view = self.compositor.view(title)
            return {state for state, on in (("activated", view["focused"]),
                                            ("fullscreen", view["fullscreen_mode"] != 0)) if on}
        return set(self.taskbar.states(title))

    def class_of(self, title):
        """The class the desktop itself gives the window: sway's app id, or an XWayland view's X
        class; labwc's app id as it announces it to a task bar."""
        if self.name == "sway":
            view = self.compositor.view(title)
            if view["shell"] == "xwayland":
                return view["window_properties"]["class"]
            return view["app_id"]
        return self.taskbar.window(title).app_id

    def activate(self, client):
        """Focuses the window the way the desktop's user would: sway's own command, labwc's
        task bar."""
        if self.name == "sway":
            self.compositor.command_on(client.con_id, "focus")
        else:
            self.taskbar.request(client.title, "activate")


@pytest.fixture
def desk(request):
    name = request.param
    compositor = request.getfixturevalue(f"on_{name}")
    clients = request.getfixturevalue(f"{name}_clients")
    taskbar = Toplevels(compositor)
    request.addfinalizer(taskbar.close)
    return Desk(compositor, clients, taskbar)


# The client kinds the suite runs on each compositor (xterm through XWayland under sway).
KINDS = [("sway", "foot"), ("sway", "gtk"), ("sway", "xterm"), ("labwc", "foot"), ("labwc", "gtk")]


def ids(case):
    return "-".join(case)


@pytest.mark.parametrize("desk,kind", KINDS, indirect=["desk"], ids=map(ids, KINDS))
def test_the_active_window_is_the_one_the_desktop_focused(desk, kind, title):
    first = desk.open(kind, f"{title} first")
    second = desk.open("foot", f"{title} second")
    # The desktop focuses a new window itself.
    wait_for(lambda: "activated" in desk.says(second.title), "the new window's focus")
    finder = velvane.get_finder()
    assert finder.get_active_window().get_title() == second.title

    desk.activate(first)
    wait_for(lambda: "activated" in desk.says(first.title), "the desktop to focus the first window")
    assert "activated" not in desk.says(second.title)
    assert finder.get_active_window().get_title() == first.title
    windows = [finder.get_window_by_title(c.title) for c in (first, second)]
    assert [w.is_active() for w in windows] == [True, False]


# (compositor, client kind, who changes the state, the change, the state the desktop then gives).
# sway ignores a request to minimise or maximise: the window stays as it was, on screen.
CHANGES = [
    ("labwc", "gtk", "client", "maximize", "maximized"),
    ("labwc", "gtk", "client", "iconify", "minimized"),
    ("labwc", "gtk", "client", "fullscreen", "fullscreen"),
    ("labwc", "foot", "taskbar", "maximize", "maximized"),
    ("labwc", "foot", "taskbar", "minimize", "minimized"),
    ("sway", "gtk", "client", "maximize", None),
    ("sway", "gtk", "client", "iconify", None),
    ("sway", "gtk", "client", "fullscreen", "fullscreen"),
    ("sway", "foot", "desktop", "fullscreen enable", "fullscreen"),
    ("sway", "xterm", "desktop", "fullscreen enable", "fullscreen"),
]


def change_state(desk, client, changer, change):
    if changer == "client":
        client.ask(change)
    elif changer == "taskbar":
        desk.taskbar.request(client.title, change)
    else:
        desk.compositor.command_on(client.con_id, change)


def agrees(desk, window, client):
    """velvane's three answers are the desktop's, and the screen shows the window's colour
    unless it is minimised (xterm has none of its own)."""
    says = desk.says(client.title)
    answers = (window.is_minimized(), window.is_maximized(), window.is_active())
    assert answers == ("minimized" in says, "maximized" in says, "activated" in says), says
    if client.colour:
        assert desk.compositor.shows(client.colour) == (not answers[0])


@pytest.mark.parametrize("desk,kind,changer,change,state", CHANGES, indirect=["desk"],
                         ids=[f"{c[0]}-{c[1]}-{c[2]}-{c[3].split()[0]}" for c in CHANGES])
def test_states_follow_what_the_desktop_did(desk, kind, changer, change, state, title):
    client = desk.open(kind, title)
    window = velvane.get_finder().get_window_by_title(title)
    agrees(desk, window, client)

    change_state(desk, client, changer, change)
    if state:
        wait_for(lambda: state in desk.says(title), f"the desktop to make the window {state}")
        if state == "minimized":
            wait_for(lambda: not desk.compositor.shows(client.colour), "the window to leave the screen")
    agrees(desk, window, client)

    # Restoring brings the window back from whatever state it was put in, fullscreen included.
    if state == "minimized":
        window.set_minimize(False)
    else:
        window.set_fullscreen(False)
    wait_for(lambda: not desk.says(title) & {"minimized", "maximized", "fullscreen"},
             "the window's restoring")
    if client.colour:
        wait_for(lambda: desk.compositor.shows(client.colour), "the window back on screen")
    agrees(desk, window, client)


# What each client calls itself: foot its app id, xterm the class part of its WM_CLASS.
KNOWN_CLASSES = {"foot": "foot", "xterm": "XTerm"}


@pytest.mark.parametrize("desk,kind", KINDS, indirect=["desk"], ids=map(ids, KINDS))
def test_class_name_is_the_one_the_desktop_gives(desk, kind, title):
    desk.open(kind, title)
    found = velvane.get_finder().get_window_by_title(title).get_class_name()
    assert found == desk.class_of(title)
    assert found == KNOWN_CLASSES.get(kind, found) and found


NAMES = ["sway", "labwc"]


@pytest.mark.parametrize("desk", NAMES, indirect=True)
def test_always_on_top_is_refused_naming_the_compositor(desk, title):
    desk.open("foot", title)
    window = velvane.get_finder().get_window_by_title(title)
    refusal = f"the Wayland compositor {desk.name} does not give clients an always-on-top state"
    for call in (lambda: window.set_always_on_top(True), window.is_always_on_top):
        with pytest.raises(PermissionDeniedException, match=refusal):
            call()
    assert window.is_valid()


@pytest.mark.parametrize("desk", NAMES, indirect=True)
def test_every_state_call_of_a_closed_window_says_it_is_not_valid(desk, title):
    client = desk.open("foot", title)
    window = velvane.get_finder().get_window_by_title(title)
    desk.compositor.close_client(client)
    wait_for(lambda: title not in velvane.get_finder().get_all_titles(), "the window to close")
    for call in (window.is_minimized, window.is_maximized, window.is_active,
                 window.get_class_name, window.is_always_on_top,
                 lambda: window.set_always_on_top(False)):
        with pytest.raises(WindowDoesNotValidException, match="^Window does not valid$"):
            call()


def focus_none(desk, client):
    """Has the desktop focus no window: labwc's task bar minimises the only one; sway's own
    command moves to an empty workspace (returns the command that comes back)."""
    if desk.name == "labwc":
        desk.taskbar.request(client.title, "minimize")
        return None
    workspace = desk.compositor.swaymsg("-t", "get_workspaces")
    back = next(w["name"] for w in workspace if w["focused"])
    desk.compositor.swaymsg("workspace", "velvane-empty")
    return back


@pytest.mark.parametrize("desk", NAMES, indirect=True)
def test_no_active_window_once_the_desktop_focuses_none(desk, title):
    client = desk.open("foot", title)
    back = focus_none(desk, client)
    try:
        wait_for(lambda: not any("activated" in w.states for w in desk.taskbar.windows()),
                 f"{desk.name} to focus no window")
        if desk.name == "sway":
            assert not desk.compositor.view(title)["focused"]
        with pytest.raises(WindowDoesNotFoundException, match="^Window does not found$"):
            velvane.get_finder().get_active_window()
    finally:
        if back:
            desk.compositor.swaymsg("workspace", back)


TWINS = ("c03020", "20c030")


def colour_of(window):
    """The window's colour, read from the middle of its own capture."""
    image = window.get_screenshot()
    return "%02x%02x%02x" % tuple(int(v) for v in image[image.shape[0] // 2, image.shape[1] // 2])


@pytest.mark.parametrize("desk", ["labwc"], indirect=True)
def test_twins_the_finder_cannot_tell_apart_are_refused_not_guessed(desk, title):
    """Twins (one title, one app id) open before the finder: their handles cannot be paired with
    certainty, so velvane names the window with the focus only where it knows which it is."""
    for colour in TWINS:
        desk.clients.gtk(title, colour)
    # labwc focuses the newer twin as it maps.
    wait_for(lambda: ["activated" in w.states for w in desk.taskbar.windows() if w.title == title]
             == [False, True], "labwc to focus the newer twin")
    finder = velvane.get_finder()
    try:
        active = finder.get_active_window()
    except PermissionDeniedException as refused:
        assert "cannot tell for sure which window has the keyboard focus" in str(refused)
    else:
        assert colour_of(active) == TWINS[1]
    for window in (w for w in finder.get_all_windows() if w.get_title() == title):
        try:
            assert window.is_active() == (colour_of(window) == TWINS[1])
        except PermissionDeniedException as refused:
            assert "cannot tell for sure which" in str(refused)
