"""The wheel that `python -m build` makes holds the module, its stubs, the KWin capture helper and
the zip of velvane's GNOME Shell extension alone, installs into a fresh venv, and works there:
imported from the venv, it finds and captures a window, the helper sits executable beside it, and
the extension's zip is beside it too, where velvane's GNOME error names it. The sdist builds and
installs the same way on a machine without sd-bus's development files, and says what that left
out; both carry the MIT licence as pip shows it (PEP 639 metadata)."""

import os
import pathlib
import shutil
import subprocess
import sys
import tarfile
import zipfile

import pytest

from processes import stop

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("VELVANE_BUILD_DIR", ROOT / "build"))
# The GNOME Shell extension's zips, one per form (for GNOME Shell 45 and later, and before), and
# the folder of the build's own forms each must hold.
BUNDLES = {"velvane-gnome/legacy/velvane@velvane.shell-extension.zip": "legacy",
           "velvane-gnome/velvane@velvane.shell-extension.zip": "modules"}
HELPER = "velvane-kwin-capture"

SMOKE = """
import velvane
import velvane.geometry as g
finder = velvane.get_finder()
window = finder.get_window_by_title("wheel smoke")
image = window.get_screenshot()
size = window.get_size()
assert image.shape == (size.height, size.width, 3), (image.shape, size)
print(velvane.__file__)
print(g.Size(2, 3))
print(tuple(int(c) for c in image[size.height // 2, size.width // 2]))
"""

# What the installed distribution says of its licence, and the licence file it carries.
LICENCE = """
import importlib.metadata as m
dist = m.distribution("velvane")
print(dist.metadata["License-Expression"], dist.metadata.get_all("License-File"))
licence, = [f for f in dist.files if f.name == "LICENSE"]
print(licence.read_text() == open("LICENSE_EXPECTED").read())
"""


def _shipped(names):
    """The wheel's files, without the metadata folder every wheel has."""
    return sorted(name for name in names if ".dist-info/" not in name)


@pytest.mark.skipif(not os.environ.get("VELVANE_IN_DEVENV"),
                    reason="builds only inside the development root")
def test_wheel_ships_the_module_and_stubs_and_captures_from_a_fresh_venv(openbox, tmp_path):
    subprocess.run([sys.executable, "-m", "build", "--wheel", "--no-isolation",
                    "--outdir", tmp_path / "dist", ROOT],
                   check=True, capture_output=True, cwd=tmp_path)
    wheel, = (tmp_path / "dist").glob("velvane-*-cp314-*.whl")
    archive = zipfile.ZipFile(wheel)
    shipped = _shipped(archive.namelist())
    # velvane's KWin capture helper, executable, beside the module that finds it by its own path.
    assert HELPER in shipped, shipped
    assert (archive.getinfo(HELPER).external_attr >> 16) & 0o111, "the helper is not executable"
    shipped.remove(HELPER)
    module = shipped.pop()
    # No test module (velvane_doubles, velvane_desktop) and no simulated desktop.
    assert module.startswith("velvane.cpython-314-") and module.endswith(".so"), shipped
    assert [name for name in shipped if name not in BUNDLES] == [
        "velvane-stubs/__init__.pyi", "velvane-stubs/exceptions.pyi", "velvane-stubs/geometry.pyi"], shipped
    assert [name for name in shipped if name in BUNDLES] == sorted(BUNDLES), shipped

    location = _install_and_smoke(openbox, tmp_path, wheel)[0]
    assert os.access(pathlib.Path(location).parent / HELPER, os.X_OK)
    for bundle, form in BUNDLES.items():
        with zipfile.ZipFile(pathlib.Path(location).parent / bundle) as extension:
            for name in ("metadata.json", "extension.js"):
                made = BUILD / "gnome" / "extension" / form / name
                assert extension.read(name) == made.read_bytes(), (bundle, name)


# A stand-in for a desktop's compositor: a process whose executable has the compositor's name,
# listening on a Wayland socket; velvane tells the desktop by that name alone before it asks.
LISTENER = """
import socket, sys
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(sys.argv[1])
listener.listen(8)
print("listening", flush=True)
kept = [listener.accept()[0] for _ in iter(int, 1)]
"""

LEFT_OUT = [
    # (the compositor's executable, the part the error names, what it serves)
    ("kwin_wayland_wrapper", "KWin's channel", "KDE Plasma's windows"),
    ("gnome-shell", "GNOME Shell's channel", "GNOME's windows"),
]


@pytest.mark.skipif(not os.environ.get("VELVANE_IN_DEVENV"),
                    reason="builds only inside the development root")
def test_sdist_without_sd_bus_says_what_it_left_out_and_works_on_x11(openbox, tmp_path):
    """The sdist, built and installed where libsystemd's development files are missing (as a
    user's machine may be): pip's build shows the parts' table with the package to install, the
    module works on X11, and on KDE Plasma or GNOME it names what it lacks and both ways out."""
    subprocess.run([sys.executable, "-m", "build", "--sdist", "--no-isolation",
                    "--outdir", tmp_path / "dist", ROOT],
                   check=True, capture_output=True, cwd=tmp_path)
    sdist, = (tmp_path / "dist").glob("velvane-*.tar.gz")
    with tarfile.open(sdist) as archive:
        top = sdist.name.removesuffix(".tar.gz")
        assert archive.extractfile(f"{top}/LICENSE").read() == (ROOT / "LICENSE").read_bytes()

    # pip builds the module from the sdist with the build tools of the system (no index here),
    # seeing every pkg-config module of the system but libsystemd's.
    modules = tmp_path / "pkgconfig"
    modules.mkdir()
    search = subprocess.run(["pkg-config", "--variable", "pc_path", "pkg-config"],
                            capture_output=True, text=True, check=True).stdout.strip()
    for folder in filter(os.path.isdir, search.split(":")):
        for module in pathlib.Path(folder).glob("*.pc"):
            if module.name != "libsystemd.pc" and not (modules / module.name).exists():
                (modules / module.name).symlink_to(module)
    build_log = _install_and_smoke(openbox, tmp_path, sdist, "--no-build-isolation", "-v",
                                   env={"PKG_CONFIG_LIBDIR": str(modules)})[1]
    table = build_log[build_log.index("velvane's parts:"):].splitlines()[1:9]
    assert [" ".join(row.split()) for row in table] == [
        "X11 backend built", "Wayland backend built", "sway's channel built",
        *(f"{part} left out: install libsystemd-dev to build it" for part in (
            "D-Bus plumbing", "KWin's channel", "KWin's capture helper", "GNOME Shell's channel",
            "GNOME Shell extension's zip"))], build_log

    python = tmp_path / "venv" / "bin" / "python"
    for number, (program, part, serves) in enumerate(LEFT_OUT):
        executable = tmp_path / program
        shutil.copy(sys.executable, executable)
        display = tmp_path / f"wayland-{number}"  # a socket's path is short
        listener = subprocess.Popen([executable, "-c", LISTENER, display],
                                    stdout=subprocess.PIPE, text=True)
        try:
            assert listener.stdout.readline() == "listening\n"
            env = dict(os.environ, WAYLAND_DISPLAY=str(display))
            env.pop("PYTHONPATH", None)
            result = subprocess.run([python, "-c", "import velvane; velvane.get_finder()"],
                                    env=env, cwd=tmp_path, capture_output=True, text=True)
        finally:
            stop(listener)
        assert result.returncode == 1, result
        assert result.stderr.splitlines()[-1] == (
            f"RuntimeError: velvane was built without {part}, through which it reaches {serves}: "
            "the development files of libsystemd's sd-bus were missing when velvane was built. "
            "Either install them (Debian's libsystemd-dev) and reinstall velvane, or install "
            "velvane's binary wheel (velvane-<version>-cp314-cp314-manylinux_*.whl), which has "
            "every part."), result.stderr


def _install_and_smoke(openbox, tmp_path, distribution, *pip_options, env=None):
    """Installs `distribution` into a fresh venv (pip run with `env` added to the environment),
    checks the licence its metadata declares, and finds and captures a window from there; gives
    where the module was imported from and pip's output."""
    venv = tmp_path / "venv"
    # numpy comes from the system: this machine reaches no package index.
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", venv], check=True)
    python = venv / "bin" / "python"
    pip = subprocess.run([python, "-m", "pip", "install", "--no-index", *pip_options,
                          distribution], env=dict(os.environ, **(env or {})), cwd=tmp_path,
                         capture_output=True, text=True)
    assert pip.returncode == 0, pip.stdout + pip.stderr

    (tmp_path / "LICENSE_EXPECTED").write_bytes((ROOT / "LICENSE").read_bytes())
    env = dict(os.environ)
    env.pop("PYTHONPATH", None)
    licence = subprocess.run([python, "-c", LICENCE], env=env, cwd=tmp_path,
                             capture_output=True, text=True, check=True)
    assert licence.stdout.splitlines() == ["MIT ['LICENSE']", "True"], licence.stdout

    window = openbox.tk("wheel smoke", colour="#00ff00")
    try:
        env["DISPLAY"] = openbox.display
        result = subprocess.run([python, "-c", SMOKE], env=env, cwd=tmp_path,
                                capture_output=True, text=True, check=True)
    finally:
        openbox.close_client(window)
    location, size, centre = result.stdout.splitlines()
    assert location.startswith(str(venv))
    assert size == "Size(width = 2, height = 3)"
    assert centre == "(0, 255, 0)"
    return location, pip.stdout + pip.stderr
