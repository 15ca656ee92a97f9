"""The Wayland suite's compositors and clients (tests/wayland/wayland_fixtures.py), for the
reliability tests, and a compositor of a test's own that the test may kill."""

import pathlib
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
WAYLAND_TESTS = HERE.parents[1] / "wayland"
for folder in (HERE, WAYLAND_TESTS):
    if str(folder) not in sys.path:
        sys.path.insert(0, str(folder))

from wayland_fixtures import (  # noqa: E402, F401  (fixtures)
    COMPOSITORS, labwc, labwc_clients, need, on_labwc, on_sway, on_wlroots, sway, sway_clients,
    title, wlroots_clients)


@pytest.fixture(params=["sway", "labwc"])
def own_compositor(request, tmp_path):
    """A compositor for one test alone, which may stop or kill it."""
    kind, tools = COMPOSITORS[request.param]
    need(tools)
    compositor = kind(tmp_path)
    yield compositor
    compositor.close()
