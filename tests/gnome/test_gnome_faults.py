"""Faults under a real GNOME Shell: a window whose client ends between two calls, and a shell
that quits or restarts under a finder. Each gives a clear error in time, never a hang."""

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
