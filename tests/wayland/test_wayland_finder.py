"""Listing, titles, finding and validity over ext-foreign-toplevel-list, under sway and labwc,
with clients nobody here wrote; and get_finder()'s choice of backend."""

import gc
import os
import re
import signal

import pytest

import velvane
from velvane.exceptions import WindowDoesNotFoundException, WindowDoesNotValidException
from processes import wait_for


def titles_now():
    return velvane.get_finder().get_all_titles()


def test_foot_and_gtk_are_listed_with_their_titles(on_wlroots, wlroots_clients, title):
    wlroots_clients.foot(f"{title} foot")
    wlroots_clients.gtk(f"{title} gtk ✓")
    finder = velvane.get_finder()
    assert finder.get_os() == "Linux::Wayland"
    wait_for(lambda: {f"{title} foot", f"{title} gtk ✓"} <= set(finder.get_all_titles()),
             "both titles")
    windows = finder.get_all_windows()
    assert [w.get_title() for w in windows] == finder.get_all_titles()
    assert all(w.is_valid() for w in windows)


def test_find_by_title_and_a_missing_title(on_wlroots, wlroots_clients, title):
    wlroots_clients.foot(f"{title} first")
    wlroots_clients.foot(f"{title} second")
    finder = velvane.get_finder()
    wait_for(lambda: f"{title} second" in finder.get_all_titles(), "the second window")
    assert finder.get_window_by_title(f"{title} sec").get_title() == f"{title} second"
    with pytest.raises(WindowDoesNotFoundException):
        finder.get_window_by_title(f"{title} none")


# 0 is the process of a window the compositor does not tell, never a process of its own.
# sway tells each window's process; labwc tells none, and its not-found error says so.
NOT_FOUND = {
    "sway": "Window does not found",
    "labwc": "Window does not found (the Wayland compositor labwc does not tell clients the "
             "windows' processes)",
}


def test_pid_0_matches_no_window(on_wlroots, wlroots_clients, title):
    client = wlroots_clients.foot(title)
    finder = velvane.get_finder()
    not_found = f"^{re.escape(NOT_FOUND[on_wlroots.name])}$"
    with pytest.raises(WindowDoesNotFoundException, match=not_found):
        finder.get_window_by_process_id(0)
    if on_wlroots.name == "sway":
        assert finder.get_window_by_process_id(client.pid).get_title() == title
    else:
        with pytest.raises(WindowDoesNotFoundException, match=not_found):
            finder.get_window_by_process_id(client.pid)


def test_a_window_whose_client_ended_is_invalid(on_wlroots, wlroots_clients, title):
    client = wlroots_clients.foot(title)
    window = velvane.get_finder().get_window_by_title(title)
    on_wlroots.close_client(client)
    wait_for(lambda: not window.is_valid(), "the window to close")
    with pytest.raises(WindowDoesNotValidException):
        window.get_title()
    with pytest.raises(WindowDoesNotValidException):
        window.get_screenshot()
    assert title not in titles_now()


def test_close_asks_the_client_to_close(on_wlroots, wlroots_clients, title):
    client = wlroots_clients.gtk(title)
    window = velvane.get_finder().get_window_by_title(title)
    window.close()
    # The finder goes while the compositor reads nothing: a compositor drops what a client that
    # has hung up left unread, so the request must have been taken before close() returned.
    on_wlroots.process.send_signal(signal.SIGSTOP)
    try:
        del window
        gc.collect()
    finally:
        on_wlroots.process.send_signal(signal.SIGCONT)
    wait_for(lambda: client.process.poll() is not None, "the GTK application to quit")
    wait_for(lambda: title not in titles_now(), "the window to leave the listing")


def test_xwayland_windows_are_listed_beside_native_ones(on_sway, sway_clients, title):
    sway_clients.foot(f"{title} native")
    sway_clients.xterm(f"{title} x")
    wait_for(lambda: {f"{title} native", f"{title} x"} <= set(titles_now()), "both windows")


def test_the_backend_asked_for_by_name(on_sway, sway_clients, monkeypatch):
    sway_clients.xterm("velvane through X")
    monkeypatch.setenv("DISPLAY", on_sway.x_display())
    monkeypatch.setenv("VELVANE_BACKEND", "x11")
    finder = velvane.get_finder()
    assert finder.get_os() == "Linux::X11"
    assert "velvane through X" in finder.get_all_titles()
    monkeypatch.setenv("VELVANE_BACKEND", "wayland")
    assert velvane.get_finder().get_os() == "Linux::Wayland"
    monkeypatch.setenv("VELVANE_BACKEND", "wayland-please")
    with pytest.raises(RuntimeError, match='VELVANE_BACKEND is "x11" or "wayland"'):
        velvane.get_finder()


def test_finders_on_two_compositors_keep_apart(on_sway, sway_clients, labwc, labwc_clients,
                                               monkeypatch, title):
    sway_clients.foot(f"{title} on sway")
    labwc_clients.foot(f"{title} on labwc")
    on_sway_finder = velvane.get_finder()
    labwc.enter(monkeypatch)
    on_labwc_finder = velvane.get_finder()
    sway_window = on_sway_finder.get_window_by_title(title)
    assert f"{title} on labwc" in on_labwc_finder.get_all_titles()
    assert f"{title} on labwc" not in on_sway_finder.get_all_titles()
    assert on_labwc_finder.get_window_by_title(title).get_title() == f"{title} on labwc"
    assert sway_window.get_title() == f"{title} on sway"
