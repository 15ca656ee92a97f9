"""The wheel that `python -m build` makes holds the module, its stubs, the KWin capture helper and
the zip of velvane's GNOME Shell extension alone, installs into a fresh venv, and works there:
imported from the venv, it finds and captures a window, the helper sits executable beside it, and
the extension's zip is beside it too, where velvane's GNOME error names it. The sdist builds and
installs the same way, and both carry the MIT licence as pip shows it (PEP 639 metadata)."""

import os
import pathlib
import subprocess
import sys
import tarfile
import zipfile

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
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
    bundle, *stubs, module = shipped
    # No test module (velvane_doubles, velvane_desktop) and no simulated desktop.
    assert module.startswith("velvane.cpython-314-") and module.endswith(".so"), shipped
    assert stubs == ["velvane-stubs/__init__.pyi", "velvane-stubs/exceptions.pyi",
                     "velvane-stubs/geometry.pyi"], shipped
    assert bundle == "velvane-gnome/velvane@velvane.shell-extension.zip", shipped

    location = _install_and_smoke(openbox, tmp_path, wheel)
    assert os.access(pathlib.Path(location).parent / HELPER, os.X_OK)
    with zipfile.ZipFile(pathlib.Path(location).parent / bundle) as extension:
        for name in ("metadata.json", "extension.js"):
            assert extension.read(name) == (ROOT / "gnome" / "extension" / name).read_bytes(), name


@pytest.mark.skipif(not os.environ.get("VELVANE_IN_DEVENV"),
                    reason="builds only inside the development root")
def test_sdist_carries_the_licence_and_builds_and_captures_from_a_fresh_venv(openbox, tmp_path):
    subprocess.run([sys.executable, "-m", "build", "--sdist", "--no-isolation",
                    "--outdir", tmp_path / "dist", ROOT],
                   check=True, capture_output=True, cwd=tmp_path)
    sdist, = (tmp_path / "dist").glob("velvane-*.tar.gz")
    with tarfile.open(sdist) as archive:
        top = sdist.name.removesuffix(".tar.gz")
        assert archive.extractfile(f"{top}/LICENSE").read() == (ROOT / "LICENSE").read_bytes()
    # pip builds the module from the sdist, with the build tools of the system (no index here).
    _install_and_smoke(openbox, tmp_path, sdist, "--no-build-isolation")


def _install_and_smoke(openbox, tmp_path, distribution, *pip_options):
    """Installs `distribution` into a fresh venv, checks the licence its metadata declares, and
    finds and captures a window from there; gives where the module was imported from."""
    venv = tmp_path / "venv"
    # numpy comes from the system: this machine reaches no package index.
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", venv], check=True)
    python = venv / "bin" / "python"
    subprocess.run([python, "-m", "pip", "install", "--no-index", "--quiet", *pip_options,
                    distribution], check=True, cwd=tmp_path)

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
    return location
