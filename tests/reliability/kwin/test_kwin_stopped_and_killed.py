"""KWin stopped (SIGSTOP) and killed (SIGKILL) in the middle of a finder's calls, which a program
of the test's own makes one after another (tests/reliability/calls_in_a_loop.py): the call
raises RuntimeError naming KWin within its deadline, no answer is wrong, and once KWin runs again
(SIGCONT, or the restart by kwin_wayland_wrapper, as in Plasma's session) the same finder answers
as KWin itself does, KWin holds no script of velvane's, and dropping the finder closes every
descriptor it opened."""

import os
import signal
import subprocess

import pytest

from calls_in_a_loop import CallsInALoop
from kwin_reliability import own_order
from processes import wait_for

# The longest a call may take while KWin is stopped: a round's deadline (3 s) and its script's
# unloading (1 s), or a capture's (10 s), and time for a busy machine.
BOUNDS = {"listing": 6, "capture": 13}
# How long KWin may take to answer again once it runs, and velvane's program to start.
BACK = 30
REFUSED = "PermissionDeniedException: KWin refused to capture the window"


def answered(call, listing):
    """Whether a call's report is KWin's answer: the titles `listing`, or for a capture KWin's
    refusal of an ungranted program (KWin composites without a GPU here)."""
    def right(report):
        if call == "capture":
            return report["outcome"].startswith(REFUSED)
        return report["outcome"] == "returned" and report["answer"] == listing
    return right


def names_kwin(report):
    """Whether a call raised RuntimeError saying that KWin (or velvane's capture helper, which
    asks KWin) did not answer or left."""
    outcome = report["outcome"]
    named = "KWin" in outcome or "capture helper" in outcome
    return outcome.startswith("RuntimeError: ") and named


def nothing_loaded(kwin):
    try:
        wait_for(lambda: kwin.loaded_scripts() == [], "KWin to hold no script of velvane's")
    except AssertionError as error:
        raise AssertionError(f"{error}; it holds {kwin.loaded_scripts()}") from None


@pytest.mark.parametrize("call", BOUNDS)
def test_kwin_stopped_in_the_middle_of_calls(own_kwin, call):
    own_kwin.foot("steady")
    right = answered(call, ["steady"])
    loop = CallsInALoop(call, "steady")
    try:
        loop.until(right, "KWin's answer", BACK)
        kwin = own_kwin.kwin_pid()
        os.kill(kwin, signal.SIGSTOP)
        try:
            during = loop.until(lambda report: not right(report), "an error while KWin is stopped",
                                BOUNDS[call])
        finally:
            os.kill(kwin, signal.SIGCONT)
        after = loop.until(right, "KWin's answer once it runs again", BACK)
    finally:
        left = loop.close()
    assert names_kwin(during[-1]) and during[-1]["seconds"] < BOUNDS[call], during[-1]
    assert [report for report in after if not (right(report) or names_kwin(report))] == []
    assert left == {}
    nothing_loaded(own_kwin)


def test_kwin_killed_in_the_middle_of_calls_and_started_again_by_its_wrapper(own_kwin):
    own_kwin.foot("before")
    loop = CallsInALoop("listing", "before")
    try:
        loop.until(answered("listing", ["before"]), "KWin's answer", BACK)
        killed = own_kwin.kwin_pid()
        os.kill(killed, signal.SIGKILL)
        during = loop.until(lambda report: report["outcome"] != "returned",
                            "an error once KWin is killed", BOUNDS["listing"])
        wait_for(lambda: started_again(own_kwin, killed), "the wrapper to start KWin again")
        # Opened without waiting on KWin's own view: a script of the test's own loaded beside
        # velvane's rounds can take the number KWin gives one of velvane's scripts.
        own_kwin.spawn(["foot", "-o", "locked-title=yes", "--title", "after", "sleep", "infinity"],
                       "after", own_kwin.env, stdout=subprocess.DEVNULL)
        after = loop.until(answered("listing", ["after"]), "the new KWin's window", BACK)
    finally:
        left = loop.close()
    assert names_kwin(during[-1]), during[-1]
    assert [report for report in after
            if not (report["answer"] in ([], ["after"]) or names_kwin(report))] == []
    assert own_order(own_kwin) == ["after"]
    assert left == {}
    nothing_loaded(own_kwin)


def started_again(kwin, killed):
    try:
        return kwin.kwin_pid() != killed
    except AssertionError:
        return False  # the wrapper runs no kwin_wayland at the moment
