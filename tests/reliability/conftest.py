"""Reliability suites: each backend's folder runs in the suite of its own build.

The Win32 folder needs the test build over the simulated desktop (VELVANE_SUITE=win32sim);
the X11, Wayland, KWin and GNOME Shell folders need the main build. Each is left out of the
other's run.
"""

import os
import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
# Its rows' checks fail with the values compared, as they did in the leak tests themselves.
pytest.register_assert_rewrite("leak_table")

SUITE = os.environ.get("VELVANE_SUITE", "main")

collect_ignore = ["x11", "wayland", "kwin", "gnome"] if SUITE == "win32sim" else ["win32sim"]
