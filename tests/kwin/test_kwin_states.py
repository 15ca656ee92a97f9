"""A window's states, its class, always on top and the active window on a headless KWin, each
changed by KWin itself (a script of the test's own) or by the client, never by velvane alone,
and checked against KWin's own view of the window."""

import json
import pathlib

import pytest

import needed
import velvane
from velvane.exceptions import PermissionDeniedException, WindowDoesNotFoundException
from kwin_desktop import agree, kwin_differs
from processes import wait_for

KINDS = ["foot", "gtk", "xterm"]
# KWin's own view of a maximised window: maximizeMode 3, both ways.
BOTH_WAYS = 3

# A state KWin changes itself: its statement (ON becomes true or false), KWin's own answer,
# velvane's query.
STATES = {
    "minimized": ("w.minimized = ON", lambda own: own["minimized"], "is_minimized"),
    "maximized": ("w.setMaximize(ON, ON)", lambda own: own["maximized"] == BOTH_WAYS,
                  "is_maximized"),
    "keep_above": ("w.keepAbove = ON", lambda own: own["keepAbove"], "is_always_on_top"),
}


@pytest.mark.parametrize("state", STATES)
@pytest.mark.parametrize("kind", KINDS)
def test_a_state_kwin_changes_is_kwins_own(clients, title, kind, state):
    client = clients.open(kind, f"{title} {kind}")
    window = velvane.get_finder().get_window_by_title(client.title)
    statement, kwins, query = STATES[state]
    for on in (True, False, True):
        clients.kwin.act(client.title, statement.replace("ON", "true" if on else "false"))
        wait_for(lambda: kwins(clients.kwin.window(client.title)) == on,
                 f"KWin to make it {state}={on}")
        agree(lambda: (getattr(window, query)(), kwins(clients.kwin.window(client.title))),
              f"{state} after KWin's change")


# Maximised one way only (KWin's middle or right click on the button) is not maximised.
@pytest.mark.parametrize("vertically, horizontally, mode", [(True, False, 1), (False, True, 2)],
                         ids=["vertically", "horizontally"])
def test_maximised_one_way_is_not_maximised(clients, title, vertically, horizontally, mode):
    client = clients.open("gtk", title)
    window = velvane.get_finder().get_window_by_title(title)
    clients.kwin.act(title, f"w.setMaximize({json.dumps(vertically)}, {json.dumps(horizontally)})")
    wait_for(lambda: clients.kwin.window(title)["maximized"] == mode, "KWin to maximise it one way")
    assert not window.is_maximized()


# The client asks for the state itself when it starts.
@pytest.mark.parametrize("kind, option", [("foot", "--maximized"), ("xterm", "-maximized")])
def test_a_client_that_starts_maximised(clients, title, kind, option):
    client = clients.open(kind, title, option)
    window = velvane.get_finder().get_window_by_title(title)
    if kind == "xterm" and kwin_differs("x11_self_maximise_unseen"):
        wait_for(lambda: clients.kwin.window(title)["width"] > 1200, "the xterm to fill the output")
        assert clients.kwin.window(title)["maximized"] == 0
        assert not window.is_maximized()
        return
    wait_for(lambda: clients.kwin.window(title)["maximized"] == BOTH_WAYS, "KWin to maximise it")
    assert window.is_maximized()
    assert not window.is_minimized()


def active_titles(kwin):
    return [w["title"] for w in kwin.stacking() if w["active"]]


# The first window is kept above the others, so that the active window is not always the top-most.
def test_the_active_window_is_the_one_kwin_activated(clients, title):
    opened = [clients.open(kind, f"{title} {kind}") for kind in KINDS]
    clients.kwin.act(opened[0].title, "w.keepAbove = true")
    finder = velvane.get_finder()
    windows = [finder.get_window_by_title(c.title) for c in opened]
    for client in reversed(opened):
        clients.kwin.act(client.title, "activate(w)")
        wait_for(lambda: active_titles(clients.kwin) == [client.title], "KWin to activate it")
        assert clients.kwin.stacking()[-1]["title"] == opened[0].title
        assert finder.get_active_window().get_title() == client.title
        assert [w.is_active() for w in windows] == [c is client for c in opened]


# A window that opens takes the focus: KWin activates it, not velvane.
@pytest.mark.parametrize("kind", KINDS)
def test_a_new_window_kwin_activates_is_the_active_one(clients, title, kind):
    clients.open("gtk", f"{title} first")
    client = clients.open(kind, f"{title} {kind}")
    wait_for(lambda: active_titles(clients.kwin) == [client.title],
             "KWin to activate the new window")
    active = velvane.get_finder().get_active_window()
    assert (active.get_title(), active.get_process_id()) == (client.title, client.pid)
    assert active.is_active()


# Another program asks for the activation: wmctrl's _NET_ACTIVE_WINDOW to KWin's XWayland. The
# GTK window is kept above, so that the active window is not the top-most.
def test_a_window_another_program_activated_is_the_active_one(clients, title):
    reason = needed.reason_for(["wmctrl"])
    if reason:
        needed.unavailable(reason)
    xterm = clients.open("xterm", f"{title} xterm")
    gtk = clients.open("gtk", f"{title} gtk")
    wait_for(lambda: active_titles(clients.kwin) == [gtk.title], "KWin to activate the newer window")
    clients.kwin.act(gtk.title, "w.keepAbove = true")
    clients.kwin.x_client(["wmctrl", "-F", "-a", xterm.title])
    wait_for(lambda: active_titles(clients.kwin) == [xterm.title], "KWin to activate xterm")
    assert clients.kwin.stacking()[-1]["title"] == gtk.title
    finder = velvane.get_finder()
    assert finder.get_active_window().get_title() == xterm.title
    assert finder.get_window_by_title(xterm.title).is_active()
    assert not finder.get_window_by_title(gtk.title).is_active()


def test_no_active_window_when_kwin_has_none(clients, title):
    opened = [clients.open(kind, f"{title} {kind}") for kind in ("foot", "xterm")]
    finder = velvane.get_finder()
    for client in opened:
        clients.kwin.act(client.title, "w.minimized = true")
    wait_for(lambda: active_titles(clients.kwin) == [], "KWin to have no active window")
    with pytest.raises(WindowDoesNotFoundException, match="Window does not found"):
        finder.get_active_window()
    assert [finder.get_window_by_title(c.title).is_active() for c in opened] == [False, False]


# The class is the client's own: the class part of WM_CLASS for xterm, the app_id on Wayland,
# where KWin's desktopFile is its guess at an installed desktop file ("debian-xterm").
@pytest.mark.parametrize("kind, options, expected", [
    ("foot", (), "foot"),
    ("foot", ("--app-id", "org.velvane.Custom"), "org.velvane.Custom"),
    ("gtk", (), "gtk_window.py"),
    ("xterm", (), "XTerm"),
    ("xterm", ("-class", "VelvaneTerm"), "VelvaneTerm"),
], ids=["foot", "foot_app_id", "gtk", "xterm", "xterm_class"])
def test_the_class_is_the_clients_own(clients, title, kind, options, expected):
    if kind == "xterm" and kwin_differs("x11_class_lowercased"):
        expected = expected.lower()
    client = clients.open(kind, f"{title} {kind}", *options)
    window = velvane.get_finder().get_window_by_title(client.title)
    assert window.get_class_name() == clients.kwin.window(client.title)["resourceClass"] == expected


@pytest.mark.parametrize("kind", KINDS)
def test_always_on_top_stays_above_a_window_kwin_raises(clients, title, kind):
    client = clients.open(kind, f"{title} {kind}")
    other = clients.open("gtk", f"{title} other")
    window = velvane.get_finder().get_window_by_title(client.title)
    top = lambda: clients.kwin.stacking()[-1]["title"]  # noqa: E731
    raise_other = "activate(w); raiseWindow(w)"

    window.set_always_on_top(True)
    wait_for(lambda: clients.kwin.window(client.title)["keepAbove"], "KWin to keep it above")
    assert window.is_always_on_top()
    clients.kwin.act(other.title, raise_other)
    wait_for(lambda: active_titles(clients.kwin) == [other.title], "KWin to activate the other")
    assert top() == client.title

    window.set_always_on_top(False)
    wait_for(lambda: not clients.kwin.window(client.title)["keepAbove"],
             "KWin to stop keeping it above")
    assert not window.is_always_on_top()
    clients.kwin.act(other.title, raise_other)
    wait_for(lambda: top() == other.title, "KWin to raise the other above it")


def fills_the_output(own):
    return (own["x"], own["y"], own["width"], own["height"]) == (0, 0, 1280, 720)


# Fullscreen made by KWin (on a maximised window) or asked for by the client as it starts.
@pytest.mark.parametrize("kind, option", [
    ("foot", None), ("gtk", None), ("xterm", None), ("foot", "--fullscreen"),
    ("xterm", "-fullscreen"),
], ids=["foot_by_kwin", "gtk_by_kwin", "xterm_by_kwin", "foot_itself", "xterm_itself"])
def test_restoring_ends_fullscreen(clients, title, kind, option):
    client = clients.open(kind, f"{title} {kind}", *([option] if option else []))
    window = velvane.get_finder().get_window_by_title(client.title)
    own = lambda: clients.kwin.window(client.title)  # noqa: E731
    if option is None:
        window.set_fullscreen(True)
        wait_for(lambda: own()["maximized"] == BOTH_WAYS, "KWin to maximise it")
        clients.kwin.act(client.title, "w.fullScreen = true")
    if option is None and kind == "xterm" and kwin_differs("x11_script_fullscreen_refused"):
        assert not own()["fullScreen"]
    else:
        wait_for(lambda: own()["fullScreen"] and fills_the_output(own()), "KWin to make it fullscreen")

    window.set_fullscreen(False)
    wait_for(lambda: not own()["fullScreen"] and own()["maximized"] == 0,
             "KWin to end the fullscreen and the maximisation")
    wait_for(lambda: not fills_the_output(own()), "a frame smaller than the output")
    assert not window.is_maximized()
    agree(lambda: (window.get_size().width, own()["width"]), "the restored width")


# A window rule of KWin's (System Settings, Window Rules) that forces windows of one class never
# to be kept above: aboverule 2 is Force, wmclassmatch 1 an exact match.
FORCED_CLASS = "org.velvane.NeverAbove"
RULE = f"""[General]
count=1
rules=velvane-never-above

[velvane-never-above]
Description=velvane's test: never above
above=false
aboverule=2
wmclass={FORCED_CLASS}
wmclassmatch=1
"""


@pytest.fixture
def never_above(kwin):
    path = pathlib.Path(kwin.env["XDG_CONFIG_HOME"]) / "kwinrulesrc"
    path.parent.mkdir(exist_ok=True)
    path.write_text(RULE)
    kwin.gdbus("/KWin", "org.kde.KWin.reconfigure")
    yield FORCED_CLASS
    path.unlink()
    kwin.gdbus("/KWin", "org.kde.KWin.reconfigure")


def test_always_on_top_refused_by_a_window_rule(clients, title, never_above):
    client = clients.open("foot", title, "--app-id", never_above)
    kwin = clients.kwin
    # KWin reads its rules a moment after it is told to: until it refuses a change of its own.
    wait_for(lambda: kwin.act(title, "w.keepAbove = true") or not kwin.window(title)["keepAbove"],
             "KWin to apply its window rule")
    window = velvane.get_finder().get_window_by_title(title)
    with pytest.raises(PermissionDeniedException, match="a window rule of KWin's forces"):
        window.set_always_on_top(True)
    assert not kwin.window(title)["keepAbove"]
    assert not window.is_always_on_top()
    window.set_always_on_top(False)
