"""What a finder does when the real KWin goes away and comes back: a clear error while it is
gone, and the same finder answering once it is back. KWin is one of the test's own here."""

import pytest

import velvane
import needed
from kwin_desktop import NEEDS, KWin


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
