"""A compositor velvane cannot use, one that never answers or accepts, one that goes away
mid-call: each a RuntimeError that says so, in bounded time. And a sway socket that belongs to
another compositor, which velvane does not use."""

import socket
import subprocess
import sys
import time

import pytest

import velvane
from velvane.exceptions import PermissionDeniedException
from velvane.geometry import Point
from wayland_desktop import Labwc
from wayland_fixtures import CLIENT_TOOLS, need, need_compositor
from processes import stop


def test_weston_is_named_with_what_it_lacks(on_weston):
    with pytest.raises(RuntimeError) as raised:
        velvane.get_finder()
    message = str(raised.value)
    assert "the Wayland compositor weston" in message
    assert "ext-foreign-toplevel-list-v1" in message
    assert "VELVANE_BACKEND=x11" in message


# A process of its own, since velvane holds the interpreter lock while it waits. "stuck"
# accepts nothing, with the smallest backlog.
SERVER = """
import socket, sys, time
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(sys.argv[1])
listener.listen(0 if sys.argv[2] == "stuck" else 128)
print("listening", flush=True)
if sys.argv[2] == "stuck":
    sys.stdin.read()
kept = []
while True:
    connection, _ = listener.accept()
    if sys.argv[2] == "hang_up":
        connection.close()
    else:
        kept.append(connection)
"""


class SilentCompositor:
    """A socket that takes connections and never says a word, or hangs up at once."""

    def __init__(self, path, kind="silent"):
        # The path exists from bind() on, but a connection is refused until listen(): wait
        # for the server's word that it listens.
        self.process = subprocess.Popen([sys.executable, "-c", SERVER, str(path), kind],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline() == "listening\n"

    def close(self):
        stop(self.process)


def fill_backlog(path):
    """Connections that the listener's full backlog holds, so that the next one cannot be
    taken; kept open by the caller."""
    queued = []
    while True:
        pending = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        pending.setblocking(False)
        try:
            pending.connect(str(path))
        except BlockingIOError:
            pending.close()
            return queued
        queued.append(pending)
        assert len(queued) < 1000, "the listener's backlog never filled"


@pytest.mark.parametrize("kind, message", [
    ("silent", "did not answer within"),
    ("hang_up", "lost its connection"),
    ("stuck", "accepted no connection within"),
])
def test_a_compositor_that_does_not_answer(tmp_path, monkeypatch, kind, message):
    path = tmp_path / "wayland-silent"
    silent = SilentCompositor(path, kind)
    queued = fill_backlog(path) if kind == "stuck" else []
    monkeypatch.setenv("WAYLAND_DISPLAY", str(path))
    monkeypatch.delenv("VELVANE_BACKEND", raising=False)
    monkeypatch.delenv("WAYLAND_SOCKET", raising=False)
    started = time.monotonic()
    try:
        with pytest.raises(RuntimeError, match=message):
            velvane.get_finder()
    finally:
        silent.close()
        for pending in queued:
            pending.close()
    assert time.monotonic() - started < 6


def test_a_sway_socket_of_another_compositor_is_not_used(sway, labwc, labwc_clients, monkeypatch,
                                                        title):
    # A labwc nested in or started beside a sway session inherits its SWAYSOCK: sway's
    # windows are not labwc's, so labwc's windows get what they get without a channel.
    labwc_clients.foot(title, "446688")
    labwc.enter(monkeypatch)
    monkeypatch.setenv("SWAYSOCK", sway.swaysock)
    window = velvane.get_finder().get_window_by_title(title)
    with pytest.raises(PermissionDeniedException,
                       match="labwc does not give clients the windows' geometry"):
        window.move(Point(10, 10))
    assert window.get_process_id() == 0


def test_the_connection_lost_mid_call(tmp_path, monkeypatch):
    need_compositor("labwc")
    need(CLIENT_TOOLS["foot"])
    compositor = Labwc(tmp_path)
    try:
        client = compositor.foot("velvane lost", "446688")
        compositor.enter(monkeypatch)
        finder = velvane.get_finder()
        window = finder.get_window_by_title("velvane lost")
        compositor.close_client(client)
    finally:
        compositor.close()
    for call in (finder.get_all_windows, window.get_title, window.is_valid, window.get_screenshot):
        with pytest.raises(RuntimeError, match="lost its connection to the Wayland compositor labwc"):
            call()
