"""What a finder does when the real KWin goes away and comes back (a clear error while it is
gone, and the same finder answering once it is back), and when the session bus's KWin is not
the compositor velvane was pointed at. KWin is one of the test's own here, started through
Plasma's wrapper."""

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
