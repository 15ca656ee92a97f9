"""One deadline for a whole call under labwc: a capture waits for three answers of the
compositor (the round trip that checks the window, the buffer size, the frame), and when each
comes 1.3 s late none of those waits alone reaches three seconds, but together they pass the
call's three seconds, so the capture raises RuntimeError at its deadline. Were each wait given
three seconds of its own, this capture would return its image after about 3.9 s. The capture
runs in a child process, so a hang fails the test, not the run."""


from wayland_desktop import rgb
from wayland_fixtures import need
from wayland_reliability import Relay, run_child

COLOUR = "3e8d7a"
# How late the relay passes each chunk the compositor sends: three answers make 3.9 s.
DELAY = 1.3
ANSWERS = 3
# The child's bound: finding and capturing the window, then one call of three seconds.
BOUND = 60


def test_a_capture_s_waits_share_one_deadline(on_labwc, labwc_clients, title, tmp_path):
    need(["foot"])
    window = labwc_clients.foot(title, COLOUR)
    relay = Relay(tmp_path / "relay", on_labwc)
    try:
        status, lines, err = run_child(relay, "late_answers.py", [window.title],
                                        lambda relay: relay.arm(delay=DELAY), BOUND)
    finally:
        relay.close()
    assert status == 0, err or f"killed after {BOUND} s"
    first, late = lines
    assert first == {"centre": list(rgb(COLOUR))}
    assert late["outcome"].startswith("RuntimeError: "), late
    assert "did not answer within" in late["outcome"], late
    # Given up at the shared deadline, before the last answer could come.
    assert late["seconds"] < ANSWERS * DELAY, late
