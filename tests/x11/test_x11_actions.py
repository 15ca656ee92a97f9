"""Window manager actions, with their effects read back through xprop and xwininfo."""

import pytest

from x11_desktop import wait_steady
from processes import wait_for


@pytest.mark.needs("maximises")
def test_maximise_and_restore(desktop, finder, clients, title):
    tk = clients.tk(title)
    window = finder.get_window_by_title(title)
    window.set_fullscreen(True)
    wait_for(lambda: "MAXIMIZED_VERT" in desktop.net_wm_state(tk.id)
             and "MAXIMIZED_HORZ" in desktop.net_wm_state(tk.id), "the maximised state")
    wait_for(lambda: window.get_size().width > 1000, "the maximised size")
    window.set_fullscreen(False)
    wait_for(lambda: "MAXIMIZED" not in desktop.net_wm_state(tk.id), "the maximised state to go")


@pytest.mark.needs("iconifies")
def test_minimise_and_restore(desktop, finder, clients, title):
    tk = clients.tk(title)
    window = finder.get_window_by_title(title)
    window.set_minimize(True)
    wait_for(lambda: desktop.wm_state(tk.id) == "Iconic", "the iconic state")
    assert title in finder.get_all_titles()
    window.set_minimize(False)
    wait_for(lambda: desktop.wm_state(tk.id) == "Normal", "the normal state")
    wait_for(lambda: "IsViewable" in desktop.xwininfo(tk.id), "the window to be shown")


@pytest.mark.needs("maximises", "iconifies")
def test_restore_also_de_iconifies_a_maximised_window(desktop, finder, clients, title):
    tk = clients.tk(title)
    window = finder.get_window_by_title(title)
    window.set_fullscreen(True)
    wait_for(lambda: "MAXIMIZED_VERT" in desktop.net_wm_state(tk.id), "the maximised state")
    window.set_minimize(True)
    wait_for(lambda: desktop.wm_state(tk.id) == "Iconic", "the iconic state")
    window.set_minimize(False)
    wait_for(lambda: desktop.wm_state(tk.id) == "Normal"
             and "MAXIMIZED" not in desktop.net_wm_state(tk.id), "a restored window")


@pytest.mark.needs("wm", "restacks")
def test_foreground_and_background(desktop, finder, clients, title):
    """Checked against where X stacks the frames: fluxbox restacks without updating
    _NET_CLIENT_LIST_STACKING."""
    lower = clients.tk(title + "-lower")
    upper = clients.tk(title + "-upper")
    window = finder.get_window_by_title(title + "-lower")
    window.to_background()
    wait_for(lambda: desktop.stacked_top_down(lower.id, upper.id) == [upper.id, lower.id],
             "the window lowered")
    window.to_foreground()
    wait_for(lambda: desktop.stacked_top_down(lower.id, upper.id) == [lower.id, upper.id],
             "the window raised")
    wait_steady(lambda: desktop.active_window() == lower.id
                and desktop.stacked_top_down(lower.id, upper.id) == [lower.id, upper.id],
                "the window activated on top")
    window.to_background()
    wait_for(lambda: desktop.stacked_top_down(lower.id, upper.id) == [upper.id, lower.id],
             "the window lowered again")


# (the window's desktop, -1 for every one; the desktop shown; the desktop to end on).
DESKTOPS = [(1, 0, 1), (-1, 2, 2)]


@pytest.mark.needs("desktops")
@pytest.mark.parametrize("placed, showing, shown", DESKTOPS, ids=["another-desktop", "sticky"])
def test_foreground_shows_the_window_s_desktop(desktop, finder, clients, title, placed, showing, shown):
    """A window on another desktop is brought there, as a pager does: the desktop switches and
    the window is shown and active. One on every desktop leaves the desktop as it is."""
    tk = clients.tk(title)
    window = finder.get_window_by_title(title)
    try:
        desktop.run("xdotool", "set_desktop_for_window", str(tk.id), str(placed))
        desktop.run("wmctrl", "-s", str(showing))
        wait_steady(lambda: desktop.window_desktop(tk.id) == placed % 2**32
                    and desktop.current_desktop() == showing, "the window placed, the desktop shown")
        window.to_foreground()
        wait_steady(lambda: desktop.current_desktop() == shown and desktop.active_window() == tk.id
                    and "IsViewable" in desktop.xwininfo(tk.id), "the window active on its desktop")
    finally:
        desktop.run("wmctrl", "-s", "0")
        wait_for(lambda: desktop.current_desktop() == 0, "the first desktop back")


def test_close_asks_the_application(desktop, finder, clients, title):
    tk = clients.tk(title)
    finder.get_window_by_title(title).close()
    wait_for(lambda: tk.process.poll() is not None, "the application to close")


def test_an_application_may_decline_to_close(desktop, finder, clients, title):
    bare = clients.bare("--wm-name", title.encode().hex(), "--delete", "ignore")
    window = finder.get_window_by_title(title)
    window.close()
    assert bare.process.stdout.readline() == "delete\n"
    assert window.is_valid() is True


def test_without_the_protocol_the_window_manager_closes(openbox, finder_on_openbox, title):
    bare = openbox.bare("--wm-name", title.encode().hex(), "--delete", "none")
    try:
        window = finder_on_openbox.get_window_by_title(title)
        window.close()
        wait_for(lambda: window.is_valid() is False, "the window manager to close the window")
    finally:
        openbox.close_client(bare)
