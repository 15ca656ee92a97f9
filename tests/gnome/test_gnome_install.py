"""Installing velvane's GNOME Shell extension the way a user does: each step is the command
velvane's own error names, run as the user types it, until velvane lists the session's windows;
then removing it the way the guide says. Between the steps the shell itself is asked what it
sees, and the home what it holds."""

import os
import pathlib
import re
import shlex
import subprocess

import needed
import releases
import velvane
from extension_homes import (ACTIVE, INITIALIZED, UUID, GnomeSession, assert_is_velvanes_extension,
                             extensions_folder, install_command, refusal, state_of)
from gnome_desktop import VELVANE_EXTENSION
from gnome_fixtures import reason_for
from processes import wait_for

TOOLS = ["gnome-shell", "gnome-extensions", "dbus-daemon", "foot"]


def enable_command(message):
    command = f"gnome-extensions enable {UUID}"
    assert f"`{command}`" in message, message
    return command


def test_the_commands_velvane_names_install_enable_and_remove_its_extension(tmp_path, monkeypatch):
    reason = reason_for(TOOLS)
    if reason:
        needed.unavailable(reason)
    home = tmp_path / "home"
    home.mkdir()
    installed = extensions_folder(home) / UUID
    shell = GnomeSession(home)
    try:
        shell.enter(monkeypatch)
        message = refusal()
        assert "is not installed" in message, message
        command, bundle = install_command(message)
        assert_is_velvanes_extension(bundle)
        shell.user(*shlex.split(command))
        assert (installed / "extension.js").read_bytes() == (VELVANE_EXTENSION / "extension.js").read_bytes()

        # Installed, but the running shell does not look for it.
        assert shell.extension_info() == {}
        message = refusal()
        assert "has not loaded it" in message and "Log out and in once" in message, message
        enable = enable_command(message)

        shell.restart()
        shell.enter(monkeypatch)
        wait_for(lambda: state_of(shell) == INITIALIZED, "the shell to load velvane's extension")
        message = refusal()
        assert "is installed but not enabled" in message, message
        assert enable_command(message) == enable
        shell.user(*shlex.split(enable))
        # At once: the shell starts the extension a moment after the command returns.
        finder = velvane.get_finder()
        assert state_of(shell) == ACTIVE

        foot = shell.foot("installed by its user")
        listed = finder.get_window_by_title("installed by its user")
        assert listed.get_process_id() == foot.pid

        # The guide's removal.
        shell.user("gnome-extensions", "uninstall", UUID)
        assert not installed.exists()
        wait_for(lambda: shell.extension_info() == {}, "the shell to forget velvane's extension")
        assert "is not installed" in refusal()
    finally:
        shell.close()


GUIDE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "guide.md"


def guide_install_blocks():
    """The shell blocks of the guide's "Installing it" steps, in order."""
    text = GUIDE.read_text()
    steps = text[text.index("**Installing it.**"):text.index("**Removing it.**")]
    return re.findall(r"```sh\n(.*?)```", steps, re.S)


def release_tools(folder):
    """A folder whose gnome-extensions is the release's own, as the user's is: its `version`
    names the shell the guide's command picks the zip for."""
    folder.mkdir()
    tool = folder / "gnome-extensions"
    # By its full path: the release's root shares /tmp, so this folder is on its PATH too.
    tool.write_text(f"#!/bin/sh\nexec {shlex.join(releases.command(['/usr/bin/gnome-extensions']))} \"$@\"\n")
    tool.chmod(0o755)
    return folder


def test_the_guides_install_steps_each_work_pasted_whole(tmp_path, monkeypatch):
    """A user pastes each of the guide's blocks whole into a terminal, logging out and in between
    them as the guide says: every block must succeed, and velvane then lists the session's
    windows."""
    reason = reason_for(TOOLS)
    if reason:
        needed.unavailable(reason)
    blocks = guide_install_blocks()
    home = tmp_path / "home"
    home.mkdir()
    shell = GnomeSession(home)
    # The user's python3.14 imports this velvane, as an installed wheel would be imported.
    paths = [os.path.dirname(velvane.__file__), os.environ.get("PYTHONPATH", "")]
    env = dict(shell.env, PYTHONPATH=os.pathsep.join(p for p in paths if p))
    if releases.NAME:
        env["PATH"] = f"{release_tools(tmp_path / 'bin')}{os.pathsep}{env.get('PATH', '')}"
    # Under the sanitizers, their runtime comes first in every process that loads velvane.
    if "LD_PRELOAD" in os.environ:
        env["LD_PRELOAD"] = os.environ["LD_PRELOAD"]

    def paste(block):
        result = subprocess.run(["sh", "-c", block], env=env, capture_output=True, text=True,
                                errors="replace", timeout=30)
        assert result.returncode == 0, f"{block!r} failed: {result.stdout}{result.stderr}"

    try:
        shell.enter(monkeypatch)
        for index, block in enumerate(blocks):
            if index:
                shell.restart()
                shell.enter(monkeypatch)
            paste(block)
        wait_for(lambda: state_of(shell) == ACTIVE, "the shell to start velvane's extension")
        foot = shell.foot("installed from the guide")
        assert velvane.get_finder().get_window_by_title("installed from the guide").get_process_id() == foot.pid
    finally:
        shell.close()
