"""The Wayland suite's compositors, shared by the session, and clients
(tests/wayland/wayland_fixtures.py says how a test reaches them)."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from wayland_fixtures import (  # noqa: E402, F401  (fixtures)
    labwc, labwc_clients, on_labwc, on_sway, on_weston, on_wlroots, sway, sway_clients,
    weston, wlroots_clients)
