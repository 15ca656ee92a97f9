"""The Wayland suite's compositors, shared with it for the session, and clients
(tests/wayland/wayland_fixtures.py), for the reliability tests; and a compositor of a test's own
for a test that kills it."""

import pathlib
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
WAYLAND_TESTS = HERE.parents[1] / "wayland"
for folder in (HERE, WAYLAND_TESTS):
    if str(folder) not in sys.path:
        sys.path.insert(0, str(folder))

from wayland_fixtures import (  # noqa: E402, F401  (fixtures)
    COMPOSITORS, labwc, labwc_clients, need, on_labwc, on_sway, on_wlroots, sway,
    sway_clients, wlroots_clients)


@pytest.fixture(params=["sway", "labwc"])
def own_compositor(request, tmp_path):
    """A compositor for one test alone, which may stop or kill it: never the shared one."""
    kind, tools = COMPOSITORS[request.param]
    need(tools)
    compositor = kind(tmp_path)
    yield compositor
    compositor.close()
