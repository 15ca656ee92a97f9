"""An X server that stops answering (stopped, as a hung XWayland or a dropped ssh -X link
looks): every call ends with RuntimeError naming the server, Ctrl-C gets through, and the same
finder answers right once the server resumes. Its own Xvfb, so no other test is stopped."""

import contextlib
import os
import re
import signal
import subprocess
import sys
import time

import pytest

import velvane
from velvane.geometry import Point
from processes import DEADLINE, stop, wait_for
from x11_desktop import Desktop, reported_frame

# Resumes a server the call under test never gave up on (the old behaviour), so that such a
# call returns at last and the test fails instead of hanging.
WATCHDOG = 30


@pytest.fixture(scope="module")
def stoppable(tmp_path_factory):
    desktop = Desktop("openbox", tmp_path_factory.mktemp("stoppable"))
    yield desktop
    os.kill(desktop.server.pid, signal.SIGCONT)
    desktop.close()


@pytest.fixture(scope="module")
def tk(stoppable):
    client = stoppable.tk("velvane-stoppable", colour="#ff0000")
    yield client
    stoppable.close_client(client)


@pytest.fixture
def stopped_finder(stoppable, tk):
    os.environ["DISPLAY"] = stoppable.display
    os.environ.pop("XAUTHORITY", None)
    return velvane.get_finder()


def state_of(pid):
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


@contextlib.contextmanager
def stopped(server):
    watchdog = subprocess.Popen(
        [sys.executable, "-c", f"import os, time; time.sleep({WATCHDOG}); os.kill({server.pid}, 18)"])
    os.kill(server.pid, signal.SIGSTOP)
    try:
        wait_for(lambda: state_of(server.pid) == "T", "the X server to stop")
        yield
    finally:
        os.kill(server.pid, signal.SIGCONT)
        stop(watchdog)


def timed_out(desktop):
    return re.escape(f"the X server {desktop.display} did not answer within 3000 ms (")


def ends_in_time(call):
    """Runs `call`, which must raise RuntimeError; returns the error and the seconds taken."""
    start = time.monotonic()
    with pytest.raises(RuntimeError) as raised:
        call()
    return raised.value, time.monotonic() - start


CALLS = {
    "get_finder": lambda finder, window: velvane.get_finder(),
    "get_all_windows": lambda finder, window: finder.get_all_windows(),
    "get_all_titles": lambda finder, window: finder.get_all_titles(),
    "get_window_by_title": lambda finder, window: finder.get_window_by_title("velvane-stoppable"),
    "get_window_by_process_id": lambda finder, window: finder.get_window_by_process_id(1),
    "get_title": lambda finder, window: window.get_title(),
    "get_process_id": lambda finder, window: window.get_process_id(),
    "get_points": lambda finder, window: window.get_points(),
    "get_min_size": lambda finder, window: window.get_min_size(),
    "is_valid": lambda finder, window: window.is_valid(),
    "get_screenshot": lambda finder, window: window.get_screenshot(),
    "move": lambda finder, window: window.move(Point(40, 40)),
    "close": lambda finder, window: window.close(),
}


@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
def test_a_call_to_a_stopped_server_ends_and_the_finder_answers_once_it_resumes(
        stoppable, tk, stopped_finder, call):
    window = stopped_finder.get_window_by_title("velvane-stoppable")
    window.get_screenshot()  # what a capture sets up once per connection is in place
    with stopped(stoppable.server):
        error, seconds = ends_in_time(lambda: call(stopped_finder, window))
        assert re.match(timed_out(stoppable), str(error)), str(error)
        assert seconds < WATCHDOG / 2
    # What the server answers to the requests it was sent while stopped is no answer to later
    # ones: each call below gets its own.
    assert window.get_title() == "velvane-stoppable"
    assert window.get_process_id() == tk.pid
    assert reported_frame(window) == stoppable.frame(tk.id)
    assert "velvane-stoppable" in stopped_finder.get_all_titles()
    assert "velvane-stoppable" in velvane.get_finder().get_all_titles()


def test_calls_while_still_stopped_send_no_more_and_the_finder_recovers(stoppable, tk, stopped_finder):
    window = stopped_finder.get_window_by_title("velvane-stoppable")
    with stopped(stoppable.server):
        first, _ = ends_in_time(window.get_title)
        for _ in range(3):
            later, seconds = ends_in_time(stopped_finder.get_all_windows)
            assert re.match(timed_out(stoppable), str(later)), str(later)
            assert "(the requests of an earlier call)" in str(later)
            assert seconds < WATCHDOG / 2
    assert "(a reply)" in str(first)
    listed = [found.get_title() for found in stopped_finder.get_all_windows()]
    assert "velvane-stoppable" in listed
    assert tuple(window.get_screenshot()[100, 100]) == (255, 0, 0)


CHILD = """
import sys, velvane
finder = velvane.get_finder()
print("ready", flush=True)
sys.stdin.readline()
print("calling", flush=True)
while True:
    try:
        finder.get_all_windows()
    except RuntimeError:
        pass
"""


def test_ctrl_c_ends_a_call_waiting_for_a_stopped_server(stoppable, tk):
    env = dict(os.environ, DISPLAY=stoppable.display, PYTHONPATH=os.pathsep.join(sys.path))
    child = subprocess.Popen([sys.executable, "-c", CHILD], env=env, text=True, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        assert child.stdout.readline() == "ready\n"
        with stopped(stoppable.server):
            child.stdin.write("go\n")
            child.stdin.flush()
            assert child.stdout.readline() == "calling\n"
            wait_for(lambda: state_of(child.pid) == "S", "the call to wait for the server")
            child.send_signal(signal.SIGINT)
            try:
                _, errors = child.communicate(timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                pytest.fail("Ctrl-C did not end a call waiting for a stopped X server")
        assert "KeyboardInterrupt" in errors, errors
    finally:
        stop(child)
