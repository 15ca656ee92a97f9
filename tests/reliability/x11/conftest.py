"""Private X desktops for the reliability tests, built from the X11 suite's harness, and a
client of the test's own that makes windows with any properties it likes."""

import os
import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import needed  # noqa: E402
import velvane  # noqa: E402
from x11_reliability import RELIABILITY, XClient, finder_on  # noqa: E402
from x11_desktop import Desktop  # noqa: E402
from x11_fixtures import shared_desktop  # noqa: E402

TOOLS = ["Xvfb", "openbox", "fluxbox", "wmctrl", "xprop", "xwininfo"]


def _missing():
    reason = needed.reason_for(TOOLS, modules=["Xlib"])
    if reason:
        return reason
    saved = os.environ.pop("DISPLAY", None)
    try:
        velvane.get_finder()
    except RuntimeError as error:
        if "without a window backend" in str(error):
            return "this velvane was built without the X11 backend"
    finally:
        if saved is not None:
            os.environ["DISPLAY"] = saved
    return None


def pytest_collection_modifyitems(config, items):
    reason = _missing()
    if reason:
        needed.mark_folder(items, pathlib.Path(__file__).resolve().parent, reason)


@pytest.fixture(scope="session")
def openbox(shared_desktops):
    """The suite's one openbox desktop (tests/processes.py), for the tests that leave its window
    manager alone."""
    return shared_desktop(shared_desktops, "openbox", RELIABILITY)


@pytest.fixture
def own_openbox(tmp_path):
    """An openbox desktop for one test, which may stop and start its window manager."""
    desktop = Desktop("openbox", tmp_path)
    yield desktop
    desktop.close()


@pytest.fixture
def bare_desktop(tmp_path):
    """A desktop without a window manager, whose root properties the test may forge."""
    desktop = Desktop("none", tmp_path)
    yield desktop
    desktop.close()


@pytest.fixture
def client(openbox):
    with XClient(openbox.display) as made:
        yield made


@pytest.fixture
def finder(openbox):
    return finder_on(openbox)
