"""GNOME Shell stopped (SIGSTOP) and killed (SIGKILL) in the middle of a finder's calls, which a
program of the test's own makes one after another (tests/reliability/calls_in_a_loop.py): the
call raises RuntimeError naming GNOME Shell within its deadline and no answer is wrong; once the
shell runs again (SIGCONT) the same finder answers as the shell itself does, once it is started
again a new finder does (the old one refuses a shell that numbers its windows afresh), and
dropping the finders closes every descriptor they opened."""

import os
import signal

import pytest

from calls_in_a_loop import CallsInALoop
from gnome_reliability import own_order, shown_foot
from wayland_desktop import rgb
from wayland_fixtures import Clients

COLOUR = "7a3e9d"
# The longest a call may take while the shell is stopped: a call's deadline (3 s), or a
# capture's (its window read, then 6 s for the image), and time for a busy machine.
BOUNDS = {"listing": 6, "capture": 12}
# How long the shell may take to answer again once it runs, and velvane's program to start.
BACK = 30


def answered(call, listing):
    """Whether a call's report is the shell's answer: the titles `listing`, or a capture's middle
    pixel in the window's colour."""
    expected = listing if call == "listing" else list(rgb(COLOUR))
    return lambda report: report["outcome"] == "returned" and report["answer"] == expected


def names_the_shell(report):
    return report["outcome"].startswith("RuntimeError: GNOME Shell ")


@pytest.fixture
def shell_clients(own_shell):
    """Clients on the test's own shell (closed with it), once it has left its overview."""
    own_shell.hide_overview()
    return Clients(own_shell)


@pytest.mark.parametrize("call", BOUNDS)
def test_the_shell_stopped_in_the_middle_of_calls(own_shell, shell_clients, call):
    shown_foot(own_shell, shell_clients, "steady", COLOUR)
    right = answered(call, ["steady"])
    loop = CallsInALoop(call, "steady")
    try:
        loop.until(right, "the shell's answer", BACK)
        os.kill(own_shell.process.pid, signal.SIGSTOP)
        try:
            during = loop.until(lambda report: not right(report),
                                "an error while the shell is stopped", BOUNDS[call])
        finally:
            os.kill(own_shell.process.pid, signal.SIGCONT)
        after = loop.until(right, "the shell's answer once it runs again", BACK)
    finally:
        left = loop.close()
    assert names_the_shell(during[-1]) and during[-1]["seconds"] < BOUNDS[call], during[-1]
    assert [report for report in after if not (right(report) or names_the_shell(report))] == []
    assert own_order(own_shell) == ["steady"]
    assert left == {}


def test_the_shell_killed_in_the_middle_of_calls_then_started_again(own_shell, shell_clients):
    shown_foot(own_shell, shell_clients, "before", COLOUR)
    loop = CallsInALoop("listing", "before", renew=True)
    try:
        loop.until(answered("listing", ["before"]), "the shell's answer", BACK)
        own_shell.process.kill()
        during = loop.until(lambda report: report["outcome"] != "returned",
                            "an error once the shell is killed", BOUNDS["listing"])
        own_shell.restart()
        shell_clients.foot("after", COLOUR)
        after = loop.until(answered("listing", ["after"]), "the new shell's window", BACK)
    finally:
        left = loop.close()
    assert names_the_shell(during[-1]), during[-1]
    assert "quit during org.velvane.Windows.List" in during[-1]["outcome"], during[-1]
    # Until a new finder reaches the new shell: errors (the shell gone, then not ready, then
    # restarted under the old finder), or its listing without the window and then with it.
    assert [report for report in after
            if report["outcome"] == "returned" and report["answer"] not in ([], ["after"])] == []
    assert own_order(own_shell) == ["after"]
    assert left == {}
