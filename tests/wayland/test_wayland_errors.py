"""A compositor velvane cannot use, one that never answers, and one that goes away mid-call:
each a RuntimeError that says so, in bounded time."""

import subprocess
import sys
import time

import pytest

import velvane
import needed
from wayland_desktop import Labwc
from processes import stop


def test_weston_is_named_with_what_it_lacks(on_weston):
    with pytest.raises(RuntimeError) as raised:
        velvane.get_finder()
    message = str(raised.value)
    assert "the Wayland compositor weston" in message
    assert "ext-foreign-toplevel-list-v1" in message
    assert "VELVANE_BACKEND=x11" in message


# A process of its own, since velvane holds the interpreter lock while it waits.
SERVER = """
import socket, sys, time
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(sys.argv[1])
listener.listen()
print("listening", flush=True)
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

    def __init__(self, path, hang_up=False):
        # The path exists from bind() on, but a connection is refused until listen(): wait
        # for the server's word that it listens.
        self.process = subprocess.Popen(
            [sys.executable, "-c", SERVER, str(path), "hang_up" if hang_up else "silent"],
            stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline() == "listening\n"

    def close(self):
        stop(self.process)


@pytest.mark.parametrize("hang_up, message", [
    (False, "did not answer within"),
    (True, "lost its connection"),
], ids=["silent", "hangs_up"])
def test_a_compositor_that_does_not_answer(tmp_path, monkeypatch, hang_up, message):
    path = tmp_path / "wayland-silent"
    silent = SilentCompositor(path, hang_up)
    monkeypatch.setenv("WAYLAND_DISPLAY", str(path))
    monkeypatch.delenv("VELVANE_BACKEND", raising=False)
    started = time.monotonic()
    try:
        with pytest.raises(RuntimeError, match=message):
            velvane.get_finder()
    finally:
        silent.close()
    assert time.monotonic() - started < 6


def test_the_connection_lost_mid_call(tmp_path, monkeypatch):
    reason = needed.reason_for(["labwc", "grim", "foot"])
    if reason:
        needed.unavailable(reason)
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
