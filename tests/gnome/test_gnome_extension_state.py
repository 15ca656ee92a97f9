"""get_finder() on GNOME Shell where velvane's extension does not run as this velvane needs it:
each home holds the extension in one state, the shell itself is asked that it sees that state,
and velvane's error must say which case it is and name the commands that end it."""

import json
import os
import shlex
import signal
import time

import pytest

import needed
import velvane
from extension_homes import (ACTIVE, INITIALIZED, OTHER_VERSION, OUT_OF_DATE, UUID, GnomeSession,
                             assert_is_velvanes_extension, install_command, refusal,
                             shell_version, state_of, variant)
from gnome_desktop import VELVANE_EXTENSION, VELVANE_SOURCE
from gnome_fixtures import reason_for
from processes import wait_for

TOOLS = ["gnome-shell", "gnome-extensions", "dbus-daemon"]
# The versions of GNOME Shell velvane's extension is made for, as its source's metadata lists
# them (whole majors one after the other: "42 to 50").
MADE_FOR = json.loads((VELVANE_SOURCE / "metadata.json").read_text())["shell-version"]
MADE_FOR = f"{MADE_FOR[0]} to {MADE_FOR[-1]}"


@pytest.fixture
def session(tmp_path, monkeypatch):
    """Starts a shell over a home made by `home(tmp_path)`: (extensions, enabled) folders."""
    reason = reason_for(TOOLS)
    if reason:
        needed.unavailable(reason)
    started = []

    def start(extensions=(), enabled=()):
        home = tmp_path / "home"
        home.mkdir()
        shell = GnomeSession(home, extensions, enabled)
        started.append(shell)
        shell.enter(monkeypatch)
        return shell

    yield start
    for shell in started:
        shell.close()


def no_extension(tmp_path):
    return [], []


def not_enabled(tmp_path):
    return [VELVANE_EXTENSION], []


def older_shell_version(tmp_path):
    folder = variant(tmp_path / "old", shell_version=["49"])
    return [folder], [folder]


def interface_version(number):
    def home(tmp_path):
        folder = variant(tmp_path / "other", OTHER_VERSION, version=number)
        return [folder], [folder]
    return home


# What velvane says of a refused copy's metadata where the shell does not tell its shell-version
# (by the shell's major); the others tell it, and velvane names what the copy lists.
REFUSED_LISTING = {43: "its metadata does not list GNOME Shell {major}"}

# Each home, the state GNOME Shell reports for it, and what velvane's message must say, with
# {shell} and {made_for} standing for the shell's version and the versions the extension is made for.
CASES = [
    pytest.param(no_extension, None,
                 ["is not installed", "a GNOME Shell {shell} Wayland session",
                  "installing it is your choice", "install --force",
                  "log out and in once", f"`gnome-extensions enable {UUID}`"], id="not-installed"),
    pytest.param(not_enabled, INITIALIZED,
                 ["is installed but not enabled in GNOME Shell {shell}",
                  f"run `gnome-extensions enable {UUID}`"],
                 id="not-enabled"),
    pytest.param(older_shell_version, OUT_OF_DATE,
                 ["too old for GNOME Shell {shell}, which refuses it",
                  "{refused_listing}", "made for GNOME Shell {made_for}",
                  "install --force", "log out and in once"], id="refused-by-this-shell"),
    pytest.param(interface_version(2), ACTIVE,
                 ["that GNOME Shell {shell} runs is too old for this velvane",
                  "speaks version 2 of velvane's interface",
                  "needs version 3", "install --force", "log out and in once"],
                 id="older-interface"),
    pytest.param(interface_version(4), ACTIVE,
                 ["that GNOME Shell {shell} runs is newer than this velvane",
                  "speaks version 4 of velvane's interface",
                  "install --force", "log out and in once"], id="newer-interface"),
]


@pytest.mark.parametrize("home, state, says", CASES)
def test_get_finder_says_what_is_wrong_with_the_extension_and_what_to_do(session, tmp_path, home,
                                                                         state, says):
    shell = session(*home(tmp_path))
    wait_for(lambda: state_of(shell) == state, f"GNOME Shell to report the extension in state {state}")
    message = refusal()
    for words in says:
        version = shell_version(shell)
        listing = REFUSED_LISTING.get(int(version.split(".")[0]), "its metadata lists only GNOME Shell 49")
        assert words.format(shell=version, made_for=MADE_FOR,
                            refused_listing=listing.format(major=version.split(".")[0])) in message, message
    assert "VELVANE_BACKEND=x11" in message, message
    if "install --force" in says:
        assert_is_velvanes_extension(install_command(message)[1])


def test_get_finder_says_when_the_user_has_switched_user_extensions_off(session):
    shell = session([VELVANE_EXTENSION], [VELVANE_EXTENSION])
    wait_for(lambda: state_of(shell) == ACTIVE, "GNOME Shell to start velvane's extension")
    shell.user("gsettings", "set", "org.gnome.shell", "disable-user-extensions", "true")
    wait_for(lambda: state_of(shell) != ACTIVE, "GNOME Shell to stop the user's extensions")
    message = refusal()
    assert f"GNOME Shell {shell_version(shell)} has user extensions switched off" in message, message
    assert "`gsettings set org.gnome.shell disable-user-extensions false`" in message, message
    assert "VELVANE_BACKEND=x11" in message, message
    # The shell now reports the extension not enabled, but it is: switching user extensions
    # back on is all it takes.
    assert "gnome-extensions enable" not in message, message
    shell.user(*shlex.split(message.split("`")[1]))
    wait_for(lambda: state_of(shell) == ACTIVE, "GNOME Shell to start velvane's extension again")
    velvane.get_finder()


def test_get_finder_ends_at_its_deadline_when_the_shell_does_not_answer(session):
    shell = session([VELVANE_EXTENSION], [VELVANE_EXTENSION])
    wait_for(lambda: state_of(shell) == ACTIVE, "GNOME Shell to start velvane's extension")
    os.kill(shell.process.pid, signal.SIGSTOP)
    try:
        started = time.monotonic()
        message = refusal()
        took = time.monotonic() - started
    finally:
        os.kill(shell.process.pid, signal.SIGCONT)
    assert "GNOME Shell did not answer velvane" in message, message
    assert "VELVANE_BACKEND=x11" in message, message
    assert took < 6, f"get_finder() took {took:.1f} s against a stopped shell"
    # Once the shell goes on, the same session works again.
    velvane.get_finder().get_all_windows()
