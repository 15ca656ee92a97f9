"""Every Python example of the README and the user's guide runs, on a private X desktop."""

import os
import pathlib
import re
import subprocess
import sys

import pytest

import velvane

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGES = [ROOT / "README.md", ROOT / "docs" / "guide.md"]


def examples():
    for page in PAGES:
        blocks = re.findall(r"^```python\n(.*?)^```", page.read_text(), re.S | re.M)
        for number, code in enumerate(blocks, 1):
            yield pytest.param(code, id=f"{page.name}-{number}")


@pytest.fixture
def editor(openbox):
    """The README's example drives a window titled "Editor"; the guide's make their own."""
    client = openbox.tk("Editor")
    yield client
    openbox.close_client(client)


@pytest.mark.parametrize("code", list(examples()))
def test_example_runs(code, openbox, editor, tmp_path):
    env = dict(os.environ, DISPLAY=openbox.display,
               PYTHONPATH=str(pathlib.Path(velvane.__file__).parent))
    script = tmp_path / "example.py"
    script.write_text(code)
    result = subprocess.run([sys.executable, script], env=env, cwd=tmp_path,
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr

