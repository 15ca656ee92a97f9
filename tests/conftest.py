"""Puts the freshly built modules on the path and picks the suite to run.

The Win32 backend's suite runs against a separate build of velvane (over the simulated
desktop) and so in a process of its own: VELVANE_SUITE=win32sim selects it.
"""

import os
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SUITE = os.environ.get("VELVANE_SUITE", "main")
BUILD = pathlib.Path(os.environ.get("VELVANE_BUILD_DIR", ROOT / "build"))

sys.path.insert(0, str(BUILD / "win32sim" if SUITE == "win32sim" else BUILD))
sys.path.insert(1, str(BUILD))
sys.path.insert(2, str(ROOT / "tests"))

collect_ignore = ["windows"] if SUITE != "win32sim" else []

try:
    from hypothesis import settings
except ImportError:
    pass
else:
    # Timing varies with the machine's load, and the example database would write into the
    # source tree; neither belongs in this suite.
    settings.register_profile("velvane", deadline=None, database=None)
    settings.load_profile("velvane")
