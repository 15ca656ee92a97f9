"""Faults under a real GNOME Shell: a window whose client ends between two calls, and a shell
that quits or restarts under a finder. Each gives a clear error in time, never a hang."""

import json
import os
import time

import pytest

import velvane
from velvane.exceptions import WindowDoesNotValidException
from processes import stop, wait_for


def test_a_window_whose_client_ended_is_invalid(on_gnome, gnome_clients, title):
    client = gnome_clients.gtk(title)
    window = velvane.get_finder().get_window_by_title(title)
    stop(client.process)
    wait_for(lambda: on_gnome.window(title) is None, f"the shell to forget {title!r}")
    assert not window.is_valid()
    for call in (window.get_title, window.get_screenshot, window.to_foreground):
        with pytest.raises(WindowDoesNotValidException, match="Window does not valid"):
            call()


def test_a_shell_that_quit_is_named_and_nothing_waits_for_it(own_shell, title):
    own_shell.gtk(title)
    finder = velvane.get_finder()
    window = finder.get_window_by_title(title)
    stop(own_shell.process)
    for call in (finder.get_all_windows, window.get_size):
        started = time.monotonic()
        with pytest.raises(RuntimeError, match="GNOME Shell .* quit during org.velvane.Windows"):
            call()
        assert time.monotonic() - started < 4


def test_a_restarted_shell_is_named_and_a_new_finder_reaches_it(own_shell, title):
    own_shell.gtk(title)
    window = velvane.get_finder().get_window_by_title(title)
    own_shell.restart()
    # The new shell numbers its windows afresh: the old id must not reach it.
    with pytest.raises(RuntimeError, match="GNOME Shell .* restarted during org.velvane.Windows.Window"):
        window.get_size()
    own_shell.gtk(f"{title}-again")
    assert velvane.get_finder().get_window_by_title(f"{title}-again").is_valid()


def test_a_capture_into_a_pipe_nobody_reads_fails_and_leaves_the_shell_answering(own_shell, title):
    """Any program of the session may call the extension: one that hands Capture a pipe it never
    reads gets an error, and the shell goes on drawing and answering (a blocking write would
    freeze the whole desktop)."""
    from gi.repository import Gio, GLib

    own_shell.gtk(title, size="640x480")
    listed = json.loads(own_shell.velvane("List")[0])
    window_id = next(w["id"] for w in listed if w["title"] == title)
    read_end, write_end = os.pipe()
    try:
        fds = Gio.UnixFDList.new_from_array([write_end])
        write_end = -1  # the list owns it now
        started = time.monotonic()
        with pytest.raises(GLib.Error, match="org.velvane.Windows.Error.CaptureFailed"):
            own_shell.bus.call_with_unix_fd_list_sync(
                "org.gnome.Shell", "/org/velvane/Windows", "org.velvane.Windows", "Capture",
                GLib.Variant("(th)", (window_id, 0)), None, Gio.DBusCallFlags.NONE, 5000, fds, None)
        assert time.monotonic() - started < 5
    finally:
        os.close(read_end)
        if write_end >= 0:
            os.close(write_end)
    assert title in [w["title"] for w in json.loads(own_shell.velvane("List")[0])]
    window = velvane.get_finder().get_window_by_title(title)
    size = window.get_size()
    assert window.get_screenshot().shape == (size.height, size.width, 3)
