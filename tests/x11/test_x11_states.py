"""A window's state, class and focus, read by velvane after the window manager, the client or
the X tools changed them, and checked against what the X server itself holds."""

import re

import pytest
from Xlib import X, display

from velvane.exceptions import (PermissionDeniedException, WindowDoesNotFoundException,
                                WindowDoesNotValidException)
from processes import wait_for
from x11_desktop import wait_steady


def activate(desktop, window):
    """Activates the window as a pager or the user would: through the window manager where it
    speaks EWMH, else by giving it the input focus."""
    if desktop.traits.ewmh:
        desktop.run("xdotool", "windowactivate", "--sync", str(window))
    else:
        desktop.run("xdotool", "windowfocus", "--sync", str(window))


def inner_window(desktop, window):
    """Tk's drawing window inside the top-level one, where Tk itself puts its focus."""
    out = desktop.run("xwininfo", "-children", "-id", str(window))
    return int(re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M)[0], 16)


def set_input_focus(desktop, target):
    connection = display.Display(desktop.display)
    try:
        connection.set_input_focus(target, X.RevertToPointerRoot, X.CurrentTime)
        connection.sync()
    finally:
        connection.close()


def test_the_active_window_follows_activation(desktop, finder, clients, title):
    """The window the desktop says is active, after each of two windows is activated in turn
    by the window manager (or, without one that speaks EWMH, by the input focus)."""
    tks = [clients.tk(title + "-a", geometry="300x200+100+100"),
           clients.tk(title + "-b", geometry="300x200+500+100")]
    windows = [finder.get_window_by_title(title + "-a"), finder.get_window_by_title(title + "-b")]
    for shown in (0, 1, 0):
        activate(desktop, tks[shown].id)
        wait_steady(lambda: desktop.active_window() == tks[shown].id, "the window activated")
        assert finder.get_active_window().get_title() == title + ("-a", "-b")[shown]
        assert [window.is_active() for window in windows] == [shown == 0, shown == 1]


@pytest.mark.under("none", "twm")
def test_without_ewmh_the_focus_names_its_client(desktop, finder, clients, title):
    """The input focus on a window inside the client (where Tk keeps it) names the client; the
    focus on the root or on nothing names no window."""
    tk = clients.tk(title)
    window = finder.get_window_by_title(title)
    set_input_focus(desktop, inner_window(desktop, tk.id))
    assert finder.get_active_window().get_title() == title
    assert window.is_active() is True
    for nowhere in (X.PointerRoot, X.NONE):
        set_input_focus(desktop, nowhere)
        with pytest.raises(WindowDoesNotFoundException, match="^Window does not found$"):
            finder.get_active_window()
        assert window.is_active() is False


def iconify_by_xdotool(desktop, tk):
    desktop.run("xdotool", "windowminimize", "--sync", str(tk.id))


def iconify_by_client(desktop, tk):
    tk.tell("iconify")


@pytest.mark.needs("iconifies")
@pytest.mark.parametrize("iconify", [iconify_by_xdotool, iconify_by_client],
                         ids=["xdotool", "client"])
def test_minimised_as_the_window_manager_marks_it(desktop, finder, clients, title, iconify):
    tk = clients.tk(title)
    window = finder.get_window_by_title(title)
    assert window.is_minimized() is False
    iconify(desktop, tk)
    wait_steady(lambda: desktop.wm_state(tk.id) == "Iconic", "the iconic state")
    assert window.is_minimized() is True
    # Mapped again, as ICCCM asks a client to de-iconify, or activated by a pager.
    if desktop.traits.ewmh:
        activate(desktop, tk.id)
    else:
        desktop.run("xdotool", "windowmap", str(tk.id))
    wait_steady(lambda: desktop.wm_state(tk.id) == "Normal", "the normal state")
    assert window.is_minimized() is False


@pytest.mark.needs("desktops")
def test_a_window_on_another_desktop_is_not_minimised(desktop, finder, clients, title):
    """Some window managers mark such a window iconic too (openbox, fluxbox: a while after
    they hide it)."""
    tk = clients.tk(title)
    window = finder.get_window_by_title(title)
    shown = desktop.current_desktop()
    other = (shown + 1) % 2
    desktop.run("xdotool", "set_desktop_for_window", str(tk.id), str(other))
    try:
        wait_steady(lambda: desktop.window_desktop(tk.id) == other
                    and "IsViewable" not in desktop.xwininfo(tk.id),
                    "the window on another desktop", hold=1.5)
        assert window.is_minimized() is False
    finally:
        desktop.run("xdotool", "set_desktop_for_window", str(tk.id), str(shown))


def test_a_shown_window_is_not_minimised_anywhere(desktop, finder, clients, title):
    clients.tk(title)
    assert finder.get_window_by_title(title).is_minimized() is False


# What wmctrl adds to a window's state, and whether velvane then reads it as maximised.
MAXIMISED = [("maximized_vert,maximized_horz", True), ("maximized_vert", False),
             ("maximized_horz", False)]


@pytest.mark.needs("maximises")
@pytest.mark.parametrize("states, maximised", MAXIMISED, ids=["both", "vertically", "horizontally"])
def test_maximised_as_the_window_manager_marks_it(desktop, finder, clients, title, states,
                                                  maximised):
    tk = clients.tk(title)
    window = finder.get_window_by_title(title)
    assert window.is_maximized() is False
    desktop.run("wmctrl", "-i", "-r", str(tk.id), "-b", "add," + states)
    wanted = ["_NET_WM_STATE_" + state.upper() for state in states.split(",")]
    wait_steady(lambda: all(state in desktop.net_wm_state(tk.id) for state in wanted), "the state")
    assert window.is_maximized() is maximised
    desktop.run("wmctrl", "-i", "-r", str(tk.id), "-b", "remove," + states)
    wait_steady(lambda: "MAXIMIZED" not in desktop.net_wm_state(tk.id), "the state to go")
    assert window.is_maximized() is False


@pytest.mark.needs("keeps_above")
def test_kept_above_a_window_activated_later(desktop, finder, clients, title):
    """On top, the window stays above another that overlaps it and is activated after it, as
    X stacks their frames; off, the other comes above it."""
    kept = clients.tk(title + "-kept", geometry="300x200+100+100")
    other = clients.tk(title + "-other", geometry="300x200+150+150")
    window = finder.get_window_by_title(title + "-kept")
    assert window.is_always_on_top() is False
    window.set_always_on_top(True)
    wait_steady(lambda: "_NET_WM_STATE_ABOVE" in desktop.net_wm_state(kept.id), "the above state")
    assert window.is_always_on_top() is True
    activate(desktop, other.id)
    wait_steady(lambda: desktop.active_window() == other.id
                and desktop.stacked_top_down(kept.id, other.id) == [kept.id, other.id],
                "the kept window on top of the active one")
    window.set_always_on_top(False)
    wait_steady(lambda: "_NET_WM_STATE_ABOVE" not in desktop.net_wm_state(kept.id),
                "the state to go")
    assert window.is_always_on_top() is False
    activate(desktop, other.id)
    wait_for(lambda: desktop.stacked_top_down(kept.id, other.id) == [other.id, kept.id],
             "the other window on top")


@pytest.mark.needs("keeps_above")
def test_above_set_by_another_tool_is_read(desktop, finder, clients, title):
    tk = clients.tk(title)
    window = finder.get_window_by_title(title)
    desktop.run("wmctrl", "-i", "-r", str(tk.id), "-b", "add,above")
    wait_steady(lambda: "_NET_WM_STATE_ABOVE" in desktop.net_wm_state(tk.id), "the above state")
    assert window.is_always_on_top() is True
    desktop.run("wmctrl", "-i", "-r", str(tk.id), "-b", "remove,above")
    wait_steady(lambda: "_NET_WM_STATE_ABOVE" not in desktop.net_wm_state(tk.id), "the state to go")
    assert window.is_always_on_top() is False


# The calls a window manager without the state refuses, and what the refusal names.
REFUSED = [
    ("keeps_above", lambda window: window.set_always_on_top(True),
     "keep a window above the others", "_NET_WM_STATE_ABOVE"),
    ("keeps_above", lambda window: window.is_always_on_top(),
     "tell whether a window is kept above the others", "_NET_WM_STATE_ABOVE"),
    ("maximises", lambda window: window.is_maximized(), "tell whether a window is maximised",
     "_NET_WM_STATE_MAXIMIZED_VERT and _NET_WM_STATE_MAXIMIZED_HORZ"),
]


@pytest.mark.parametrize("trait, call, operation, needs", REFUSED,
                         ids=["set_always_on_top", "is_always_on_top", "is_maximized"])
def test_a_window_manager_without_the_state_refuses_by_name(desktop, finder, clients, title,
                                                            trait, call, operation, needs):
    """Refused where the root's _NET_SUPPORTED lacks the state, naming the window manager (or
    saying that none speaking EWMH runs); answered where it has it."""
    tk = clients.tk(title)
    window = finder.get_window_by_title(title)
    listed = re.findall(r"\w+", desktop.run("xprop", "-root", "_NET_SUPPORTED"))
    supported = needs.split()[0] in listed
    if supported:  # i3 lists the maximised states, yet leaves a floating window as it is
        call(window)
        return
    assert not getattr(desktop.traits, trait)
    if desktop.traits.ewmh:
        name = re.search(r"^Name: (.*)$", desktop.run("wmctrl", "-m"), re.M).group(1)
        why = f"{name} on the X server {desktop.display} does not support {needs}"
    else:
        why = f"no EWMH window manager runs on the X server {desktop.display}"
    with pytest.raises(PermissionDeniedException, match=f"^{re.escape(why)}, so velvane cannot "
                                                        f"{re.escape(operation)} there$"):
        call(window)
    assert "_NET_WM_STATE_ABOVE" not in desktop.net_wm_state(tk.id)


def fullscreen_by_wmctrl(desktop, tk):
    desktop.run("wmctrl", "-i", "-r", str(tk.id), "-b", "add,fullscreen")


def fullscreen_by_client(desktop, tk):
    tk.tell("fullscreen")


@pytest.mark.needs("fullscreens")
@pytest.mark.parametrize("fullscreen", [fullscreen_by_wmctrl, fullscreen_by_client],
                         ids=["wmctrl", "client"])
def test_restoring_leaves_fullscreen(desktop, finder, clients, title, fullscreen):
    """A window put in fullscreen by the user's tool or by the application itself comes back
    to its own size."""
    tk = clients.tk(title, geometry="300x200+100+100")
    window = finder.get_window_by_title(title)
    fullscreen(desktop, tk)
    wait_steady(lambda: "_NET_WM_STATE_FULLSCREEN" in desktop.net_wm_state(tk.id)
                and desktop.frame(tk.id)[2:] == (1280, 1024), "the fullscreen state")
    window.set_fullscreen(False)
    wait_steady(lambda: "_NET_WM_STATE_FULLSCREEN" not in desktop.net_wm_state(tk.id)
                and desktop.frame(tk.id)[2] < 1280, "the fullscreen state to go")


def test_the_class_is_the_client_s_own(desktop, finder, clients, title):
    """Tk's class ("Tk", its instance "tk"), read from the client, never the frame."""
    tk = clients.tk(title)
    instance, klass = desktop.wm_class(tk.id)
    assert (instance, klass) == ("tk", "Tk")
    assert finder.get_window_by_title(title).get_class_name() == klass


# WM_CLASS as a client may set it (hex of the raw bytes, type, format), and the class read.
CLASSES = [
    (b"term\0XTerm\0", "STRING", 8, "XTerm"),
    (b"term\0XTerm", "STRING", 8, "XTerm"),                # the last NUL left out
    ("caf\xe9\0Caf\xe9\0".encode("latin-1"), "STRING", 8, "Café"),
    ("café\0Café\0".encode(), "UTF8_STRING", 8, "Café"),
    (b"term\0", "STRING", 8, ""),                         # an instance alone
    (b"XTerm", "STRING", 8, ""),                          # no NUL at all
    (b"\0\0", "STRING", 8, ""),
    (b"term\0XTerm\0", "CARDINAL", 8, ""),
    (b"term\0XTerm\0", "STRING", 16, ""),
    (b"term\0XTerm\0\0\0\0\0", "STRING", 32, ""),
    (None, None, None, ""),                               # no WM_CLASS
]


@pytest.mark.parametrize("value, kind, format_, expected", CLASSES)
def test_the_class_is_read_by_its_length(openbox, finder_on_openbox, title, value, kind, format_,
                                         expected):
    options = ["--wm-name", title.encode().hex()]
    if value is not None:
        options += ["--wm-class", value.hex(), "--wm-class-type", kind,
                    "--wm-class-format", str(format_)]
    bare = openbox.bare(*options)
    try:
        assert finder_on_openbox.get_window_by_title(title).get_class_name() == expected
    finally:
        openbox.close_client(bare)


NEW_QUERIES = [lambda window: window.is_minimized(), lambda window: window.is_maximized(),
               lambda window: window.is_active(), lambda window: window.get_class_name(),
               lambda window: window.is_always_on_top(),
               lambda window: window.set_always_on_top(True)]


def test_a_closed_window_is_invalid_to_the_new_calls(desktop, finder, clients, title):
    tk = clients.tk(title)
    window = finder.get_window_by_title(title)
    desktop.close_client(tk)
    clients.started.remove(tk)
    wait_for(lambda: window.is_valid() is False, "the window to go")
    for call in NEW_QUERIES:
        with pytest.raises(WindowDoesNotValidException, match="^Window does not valid$"):
            call(window)
