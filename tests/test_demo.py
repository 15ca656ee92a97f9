"""The demo, run as a newcomer runs it: on a private display, writing its capture as a PNG."""

import os
import pathlib
import subprocess
import sys

import numpy

import needed

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(os.environ.get("VELVANE_BUILD_DIR", ROOT / "build"))
MISSING = needed.reason_for(["Xvfb", "openbox", "xprop"], modules=["tkinter", "PIL"])


def test_demo_drives_its_windows_and_writes_the_covered_window_as_a_png(tmp_path):
    if MISSING:
        needed.unavailable(MISSING)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["PYTHONPATH"] = str(BUILD)
    done = subprocess.run([sys.executable, str(ROOT / "demo" / "demo.py")], cwd=tmp_path,
                          env=env, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "'velvane demo: red'" in done.stdout

    from PIL import Image

    with Image.open(tmp_path / "velvane-demo-capture.png") as png:
        assert png.format == "PNG" and png.mode == "RGB"
        pixels = numpy.asarray(png)
    assert pixels.shape == (300, 420, 3)
    # The red window was captured whole although the green one covered it.
    red = numpy.all(pixels == (255, 0, 0), axis=2)
    assert red.mean() > 0.8, f"only {red.sum()} of {red.size} pixels are red"
    assert tuple(pixels[150, 210]) == (255, 0, 0)
