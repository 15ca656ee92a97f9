"""Private homes holding velvane's GNOME Shell extension in the states a user's home can hold
it (absent, not enabled, an older copy), and a shell over such a home that a user can log out
of and into again (`GnomeSession.restart`), the one moment GNOME Shell looks for extensions.

Every home holds the suite's probe extension, enabled: the shell counts as ready once it
answers (tests/gnome/gnome_desktop.py), and it lists the shell's windows without velvane.
Below the session are the checks the extension-state and install tests share.
"""

import json
import pathlib
import re
import shutil
import subprocess
import zipfile

import pytest

import releases
import velvane
from gnome_desktop import BUILD, PROBE_EXTENSION, VELVANE_EXTENSION, GnomeShell, form_for_shell
from processes import stop, wait_for

UUID = "velvane@velvane"
# GNOME Shell's numbers for the states of an extension that the tests see.
ACTIVE, OUT_OF_DATE, INITIALIZED = 1, 4, 6
# An extension with velvane's uuid whose Version() answers what its metadata's "version" says
# and that has no other method: an older (or newer) copy of velvane's extension.
OTHER_VERSION = form_for_shell(BUILD / "tests" / "gnome" / "other_version_extension")


def extensions_folder(home):
    return pathlib.Path(home) / ".local" / "share" / "gnome-shell" / "extensions"


def variant(folder, source=VELVANE_EXTENSION, **metadata):
    """A copy of an extension's folder at `folder` with fields of its metadata.json replaced
    (shell_version= stands for "shell-version")."""
    shutil.copytree(source, folder)
    path = pathlib.Path(folder) / "metadata.json"
    fields = json.loads(path.read_text())
    fields.update({key.replace("_", "-"): value for key, value in metadata.items()})
    path.write_text(json.dumps(fields))
    return pathlib.Path(folder)


class GnomeSession(GnomeShell):
    """A GnomeShell over a home holding `extensions` (folders, copied in before the first start)
    besides the probe, of which `enabled` are enabled; `restart()` logs the user out and in."""

    def __init__(self, home, extensions=(), enabled=()):
        self._started_once = False
        super().__init__(home, extensions=[PROBE_EXTENSION, *extensions],
                         enabled=[PROBE_EXTENSION, *enabled])
        self._started_once = True

    def _install_extensions(self):
        # Logging in again finds the home as the user left it.
        if not self._started_once:
            super()._install_extensions()

    def restart(self):
        """A user's "log out and in": the shell and its session bus stop, and start again over
        the same home."""
        for client in list(self.clients):
            self.close_client(client)
        stop(self.process)
        self.bus.close_sync(None)
        self.bus = None
        stop(self.bus_daemon)
        (self.runtime / "bus").unlink(missing_ok=True)
        self.process = subprocess.Popen(releases.command(self.command()), env=self.env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.display = wait_for(self._socket, "GNOME Shell to offer its Wayland socket again")
        self.env["WAYLAND_DISPLAY"] = self.display
        self.wait_ready()

    def velvane_env(self):
        # velvane looks for an installed copy where the shell does: in the private home.
        return dict(super().velvane_env(), HOME=str(self.home), XDG_DATA_HOME=None,
                    XDG_DATA_DIRS=None, VELVANE_BACKEND=None)

    def user(self, *args):
        """Runs a command as the user types it in this session (GNOME's own tools, those of the
        shell's release); returns what it printed."""
        result = subprocess.run(releases.command(args), env=self.env, capture_output=True, text=True,
                                errors="replace", timeout=30)
        if result.returncode != 0:
            raise AssertionError(f"{args} failed with {result.returncode}: "
                                 f"{result.stdout}{result.stderr}")
        return result.stdout

    def extension_info(self, uuid=UUID):
        """GetExtensionInfo as GNOME Shell answers it: {} for an extension it has not loaded."""
        return self.call("/org/gnome/Shell", "org.gnome.Shell.Extensions", "GetExtensionInfo",
                         (uuid,), "(s)")[0]


def state_of(shell):
    """velvane's extension's state as the shell reports it; None where it has not loaded it."""
    return shell.extension_info().get("state")


def refusal():
    """What get_finder() raises; the test fails where it returns a finder."""
    with pytest.raises(RuntimeError) as raised:
        velvane.get_finder()
    return str(raised.value)


def shell_version(shell):
    """The shell's own version (its extension system's ShellVersion)."""
    return shell.call("/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                      ("org.gnome.Shell.Extensions", "ShellVersion"), "(ss)")[0]


def install_command(message):
    """The `gnome-extensions install --force '<zip>'` a message names, and the zip."""
    found = re.search(r"`gnome-extensions install --force '([^']+)'`", message)
    assert found, message
    return found.group(0).strip("`"), found.group(1)


def assert_is_velvanes_extension(bundle):
    """The zip a message names is this velvane's extension in the form the build made for the
    shell under test."""
    with zipfile.ZipFile(bundle) as archive:
        assert sorted(archive.namelist()) == ["extension.js", "metadata.json"]
        for name in archive.namelist():
            assert archive.read(name) == (VELVANE_EXTENSION / name).read_bytes(), name
