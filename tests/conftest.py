"""Puts the freshly built modules on the path and picks the suite to run.

The Win32 backend's suite runs against a separate build of velvane (over the simulated
desktop) and so in a process of its own: VELVANE_SUITE=win32sim selects it.
"""

import itertools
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

import pytest  # noqa: E402

import needed  # noqa: E402
import processes  # noqa: E402


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "unavailable(reason): a tool the test needs is missing (see tests/needed.py)")


def pytest_runtest_setup(item):
    for marker in item.iter_markers("unavailable"):
        needed.unavailable(marker.args[0])


@pytest.fixture(scope="session")
def shared_desktops(tmp_path_factory):
    """The session's one registry of shared desktops (processes.Shared), defined here alone so
    that every suite's fixtures reach the same one."""
    registry = processes.Shared(tmp_path_factory.mktemp("shared"))
    yield registry
    registry.close()


_counter = itertools.count()


@pytest.fixture
def title(request):
    """A title no other window of the run has."""
    return f"velvane-{next(_counter)}-{request.node.name[:20]}"

try:
    from hypothesis import settings
except ImportError:
    pass
else:
    # Timing varies with the machine's load, and the example database would write into the
    # source tree; neither belongs in this suite.
    settings.register_profile("velvane", deadline=None, database=None)
    settings.load_profile("velvane")
