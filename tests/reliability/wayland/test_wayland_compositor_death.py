"""The compositor killed while a call waits for its answer, under sway and labwc: during a
listing's round trip, and during a capture's wait for its image. The call raises RuntimeError
saying the connection is lost, so does every call after it, nothing hangs, and dropping the
finder closes every descriptor it opened. The calls run in a child process, so a crash or a
hang fails the test, not the run."""

import signal

import pytest

from compositor_death import CALLS
from wayland_desktop import rgb
from wayland_fixtures import need
from wayland_reliability import Relay, run_child

COLOUR = "7a3e9d"
LOST = "RuntimeError: velvane lost its connection to the Wayland compositor"
# Each call waits three seconds at most: twenty of them, and the start, end well within this.
BOUND = 90

# The request at which the relay stops and kills the compositor, by the call made.
MOMENTS = {
    # The listing's round trip: the first request the child sends once the relay is armed.
    "get_all_windows": lambda fds: True,
    # The capture asks for its image with the buffer it has just made for the announced size,
    # whose memory file is the only descriptor a client sends: the capture waits for its image.
    "get_screenshot": lambda fds: bool(fds),
}


@pytest.mark.parametrize("moment", MOMENTS)
def test_the_compositor_killed_while_a_call_waits(own_compositor, tmp_path, monkeypatch, moment):
    need(["foot"])
    window = own_compositor.foot("velvane doomed", COLOUR)
    own_compositor.enter(monkeypatch)
    relay = Relay(tmp_path / "relay", own_compositor)
    try:
        status, lines, err = run_child(relay, "compositor_death.py", [moment, window.title],
                                        lambda relay: relay.arm(MOMENTS[moment]), BOUND)
    finally:
        relay.close()
    assert status == 0, err or f"killed after {BOUND} s"
    assert own_compositor.process.returncode == -signal.SIGKILL
    first, during, *after, end = lines
    assert first == {"centre": list(rgb(COLOUR))}
    assert during["call"] == moment
    assert during["outcome"].startswith(LOST), during
    assert [line["call"] for line in after] == list(CALLS)
    assert [line for line in after if not line["outcome"].startswith(LOST)] == []
    assert end == {"descriptors_left": {}}
