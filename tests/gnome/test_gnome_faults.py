"""Faults under a real GNOME Shell: a window whose client ends between two calls, and a shell
that quits or restarts under a finder. Each gives a clear error in time, never a hang."""

import json
import os
import threading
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
        with pytest.raises(RuntimeError, match=r"GNOME Shell quit before this call \(org.velvane.Windows"):
            call()
        assert time.monotonic() - started < 4


def test_a_restarted_shell_is_named_and_a_new_finder_reaches_it(own_shell, title):
    own_shell.gtk(title)
    window = velvane.get_finder().get_window_by_title(title)
    own_shell.restart()
    # The new shell numbers its windows afresh: the old id must not reach it.
    with pytest.raises(RuntimeError,
                       match=r"GNOME Shell restarted before this call \(org.velvane.Windows.Window\)"):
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


def first_reads(title, found, stop_reading):
    """Polls velvane's listing until it lists a window titled `title`, then reads it at once:
    its size, its corners and its image, each beside the shell's own frame at that moment."""
    finder = velvane.get_finder()
    while not stop_reading.is_set():
        for window in finder.get_all_windows():
            if window.get_title() == title:
                found.update(size=window.get_size(), points=window.get_points(),
                             image=window.get_screenshot())
                return


@pytest.mark.parametrize("kind", ["foot", "gtk", "xterm"])
def test_a_window_is_whole_from_the_moment_it_is_listed(on_gnome, gnome_clients, title, kind):
    """A window the shell has not shown yet has no size, no place and no pixels: velvane lists
    it only once the shell shows it, so the first reads of a new window are the shell's own."""
    found, stop_reading = {}, threading.Event()
    errors = []

    def read():
        try:
            first_reads(title, found, stop_reading)
        except Exception as error:  # noqa: BLE001 - handed to the test's thread
            errors.append(error)

    reader = threading.Thread(target=read)
    reader.start()
    try:
        getattr(gnome_clients, kind)(title)
        reader.join(timeout=10)
    finally:
        stop_reading.set()
        reader.join()
    if errors:
        raise errors[0]
    assert found, f"velvane never listed {title!r}"
    shown = on_gnome.window(title)["frame"]
    size, points, image = found["size"], found["points"], found["image"]
    assert (size.width, size.height) == tuple(shown[2:]) and size.width > 0 and size.height > 0
    assert (points.right_bottom.x - points.left_top.x, points.right_bottom.y - points.left_top.y) == (
        size.width, size.height)
    assert image.shape == (size.height, size.width, 3)


def capture_calls(bus, window_id, count):
    """Sends `count` Capture calls for the window at once on one connection (one caller), from
    threads of its own, each with a memory file; returns each one's answer: the image's JSON or
    the error."""
    from gi.repository import Gio, GLib

    answers, start = [None] * count, threading.Barrier(count)

    def call(index):
        fds = Gio.UnixFDList.new_from_array([os.memfd_create("capture")])
        start.wait()
        try:
            reply, _ = bus.call_with_unix_fd_list_sync(
                "org.gnome.Shell", "/org/velvane/Windows", "org.velvane.Windows", "Capture",
                GLib.Variant("(th)", (window_id, 0)), None, Gio.DBusCallFlags.NONE, 5000, fds, None)
            answers[index] = reply.unpack()[0]
        except GLib.Error as error:
            answers[index] = error

    threads = [threading.Thread(target=call, args=(index,)) for index in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return answers


def test_a_caller_has_one_capture_in_flight_at_a_time(on_gnome, gnome_clients, title):
    """Any program of the session may call: a second Capture from a caller whose first has not
    ended is refused by name, the first is answered, and the caller may capture again after."""
    gnome_clients.gtk(title, size="640x480")
    window_id = next(w["id"] for w in json.loads(on_gnome.velvane("List")[0]) if w["title"] == title)
    # Six at once: the shell takes milliseconds to paint and copy the window, the calls arrive
    # microseconds apart, so most find the first in flight.
    answers = capture_calls(on_gnome.bus, window_id, 6)
    images = [a for a in answers if isinstance(a, str)]
    refused = [a for a in answers if not isinstance(a, str)]
    assert images and all(json.loads(image)["width"] == 640 for image in images), answers
    assert refused and all("org.velvane.Windows.Error.Busy" in a.message for a in refused), answers
    assert isinstance(capture_calls(on_gnome.bus, window_id, 1)[0], str)


def leave_mid_capture(shell, window_id):
    """A caller of its own that asks for a capture and leaves the bus without waiting for it."""
    from gi.repository import Gio, GLib

    caller = Gio.DBusConnection.new_for_address_sync(
        shell.address,
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    fds = Gio.UnixFDList.new_from_array([os.memfd_create("capture")])
    caller.call_with_unix_fd_list("org.gnome.Shell", "/org/velvane/Windows", "org.velvane.Windows",
                                  "Capture", GLib.Variant("(th)", (window_id, 0)), None,
                                  Gio.DBusCallFlags.NONE, 5000, fds, None, None)
    caller.flush_sync(None)
    caller.close_sync(None)


def test_captures_ended_by_their_callers_leaving_or_by_disable_leave_the_shell_clean(own_shell, title):
    """Callers that leave mid-capture, and the extension disabled mid-capture, leave no capture
    behind: no timeout the shell complains of, and the extension serves again once enabled."""
    own_shell.gtk(title, size="640x480")
    window_id = next(w["id"] for w in json.loads(own_shell.velvane("List")[0]) if w["title"] == title)
    for _ in range(20):
        leave_mid_capture(own_shell, window_id)
    # Some of these are still in flight when the shell stops the extension.
    for _ in range(5):
        leave_mid_capture(own_shell, window_id)
    own_shell.run("gnome-extensions", "disable", "velvane@velvane")
    wait_for(lambda: not _answers(own_shell), "the shell to stop velvane's extension")
    own_shell.run("gnome-extensions", "enable", "velvane@velvane")
    wait_for(lambda: _answers(own_shell), "the shell to start velvane's extension again")
    window = velvane.get_finder().get_window_by_title(title)
    assert window.get_screenshot().shape[:2] == (window.get_size().height, window.get_size().width)
    log = (own_shell.home / "gnome-shell.log").read_text(errors="replace")
    for complaint in ("was not found when attempting to remove it", "JS ERROR", "Extension velvane@velvane"):
        assert complaint not in log, log[-3000:]


def _answers(shell):
    from gi.repository import GLib

    try:
        shell.velvane("Version")
        return True
    except GLib.Error:
        return False
