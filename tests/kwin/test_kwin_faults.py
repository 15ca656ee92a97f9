"""What a finder does when the real KWin goes away and comes back (a clear error while it is
gone, and the same finder answering once it is back), and when the session bus's KWin is not
the compositor velvane was pointed at. KWin is one of the test's own here, started through
Plasma's wrapper."""

import os
import signal
import subprocess

import pytest

import velvane
import needed
from kwin_desktop import NEEDS, KWin, listener_of
from processes import stop, wait_for


@pytest.fixture
def own_kwin(tmp_path, monkeypatch):
    reason = needed.reason_for(NEEDS + ["foot"])
    if reason:
        needed.unavailable(reason)
    kwin = KWin(tmp_path)
    kwin.enter(monkeypatch)
    yield kwin
    kwin.close()


def test_a_finder_outlives_a_kwin_that_restarts(own_kwin):
    own_kwin.foot("before")
    finder = velvane.get_finder()
    assert finder.get_all_titles() == ["before"]
    own_kwin.stop_kwin()
    with pytest.raises(RuntimeError, match="KWin is not running on this session bus"):
        finder.get_all_titles()
    own_kwin.restart_kwin()
    own_kwin.foot("after")
    assert finder.get_all_titles() == ["after"]


def test_a_nested_kwin_never_gets_the_outer_sessions_windows(own_kwin, monkeypatch):
    """A second KWin on the outer session's bus (as a developer nests one to try an
    application) cannot own org.kde.KWin: asking the bus would list the outer windows."""
    own_kwin.foot("outer")
    socket = own_kwin.runtime / "velvane-nested"
    nested = subprocess.Popen(["kwin_wayland", "--virtual", "--width", "640", "--height", "480",
                               "--socket", socket.name, "--no-lockscreen", "--no-global-shortcuts",
                               "--no-kactivities"], env=own_kwin.env, stdout=own_kwin.log,
                              stderr=subprocess.STDOUT)
    try:
        wait_for(lambda: nested.poll() is None and listener_of(socket) == nested.pid,
                 "the nested KWin to offer its Wayland socket")
        monkeypatch.setenv("WAYLAND_DISPLAY", socket.name)
        with pytest.raises(RuntimeError) as raised:
            velvane.get_finder().get_all_titles()
        message = str(raised.value)
        assert "velvane cannot list the windows of the Wayland compositor kwin_wayland" in message
        assert (f"The session bus's org.kde.KWin is process {own_kwin.kwin_pid()}, which is neither "
                f"this socket's compositor (process {nested.pid}, kwin_wayland) nor a child of it"
                in message), message
    finally:
        stop(nested)
    # The outer session, reached through its own socket, is still served by its KWin.
    monkeypatch.setenv("WAYLAND_DISPLAY", own_kwin.socket)
    assert velvane.get_finder().get_all_titles() == ["outer"]


def test_a_call_kwin_never_answers_leaves_nothing_loaded(own_kwin):
    """KWin stopped (as a debugger or an overloaded machine stops it) while velvane loads its
    script: the call times out, and once KWin runs again it unloads what it loaded late."""
    own_kwin.foot("stopped")
    finder = velvane.get_finder()
    window = finder.get_window_by_title("stopped")
    frame = own_kwin.window("stopped")
    kwin = own_kwin.kwin_pid()
    os.kill(kwin, signal.SIGSTOP)
    try:
        with pytest.raises(RuntimeError, match="KWin did not answer velvane within 3000 ms"):
            window.move(velvane.geometry.Point(frame["x"] + 40, frame["y"] + 30))
    finally:
        os.kill(kwin, signal.SIGCONT)
    wait_for(lambda: own_kwin.loaded_scripts() == [], "KWin to unload the script it loaded late")
    assert not list(own_kwin.runtime.glob("velvane-kwin-*")), "a script file of velvane's is left"
    # The script never ran: the window stayed where it was.
    assert (own_kwin.window("stopped")["x"], own_kwin.window("stopped")["y"]) == (frame["x"], frame["y"])
    assert finder.get_all_titles() == ["stopped"]


def _answers(finder, seen):
    """The finder's titles, or None while KWin restarts (what it raised meanwhile kept)."""
    try:
        return finder.get_all_titles()
    except RuntimeError as error:
        seen.add(str(error))
        return None


def test_kwin_killed_under_a_live_finder_and_restarted_by_its_wrapper(own_kwin):
    """The wrapper starts kwin_wayland again on the same socket; the clients of the dead one
    are gone with it. The old finder answers with the new KWin's windows, and a window it
    listed from the old one is no longer valid: KWin names windows by random UUIDs, so no id of
    the old KWin is one of the new KWin's."""
    own_kwin.foot("before")
    finder = velvane.get_finder()
    before = finder.get_window_by_title("before")
    killed = own_kwin.kwin_pid()
    os.kill(killed, signal.SIGKILL)
    wait_for(lambda: _restarted(own_kwin, killed), "the wrapper to start kwin_wayland again")
    seen = set()
    wait_for(lambda: _answers(finder, seen) == [], "the new KWin to answer the old finder")
    assert all(message.startswith(RESTARTING) for message in seen), seen
    own_kwin.foot("after")
    after = own_kwin.window("after")
    assert finder.get_all_titles() == ["after"]
    assert before.is_valid() is False
    with pytest.raises(velvane.exceptions.WindowDoesNotValidException):
        before.move(velvane.geometry.Point(after["x"] + 50, after["y"] + 50))
    assert own_kwin.window("after") == after, "the old window's move reached a new window"
    assert velvane.get_finder().get_all_titles() == ["after"]
    assert own_kwin.loaded_scripts() == []


# What a call says while KWin is away or not yet serving its scripting.
RESTARTING = ("KWin is not running on this session bus", "KWin left the session bus",
              "KWin offers no scripting on the session bus")


def _restarted(kwin, killed):
    try:
        return kwin.kwin_pid() != killed
    except (AssertionError, OSError):
        return False
