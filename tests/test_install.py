"""`pip install .` builds a module that a fresh environment can import."""

import os
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent


@pytest.mark.skipif(not os.environ.get("VELVANE_IN_DEVENV"), reason="builds only inside the development root")
def test_pip_install_gives_an_importable_module(tmp_path):
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", venv], check=True)
    python = venv / "bin" / "python"
    subprocess.run(
        [python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "--quiet", ROOT],
        check=True, cwd=tmp_path,
    )
    probe = "import velvane, velvane.geometry as g; print(velvane.__file__); print(g.Size(2, 3))"
    result = subprocess.run([python, "-c", probe], capture_output=True, text=True, check=True,
                            cwd=tmp_path)
    location, size = result.stdout.splitlines()
    assert location.startswith(str(venv)) and size == "Size(width = 2, height = 3)"
    stubs = pathlib.Path(location).parent / "velvane-stubs"
    assert sorted(p.name for p in stubs.glob("*.pyi")) == [
        "__init__.pyi", "exceptions.pyi", "geometry.pyi"]
