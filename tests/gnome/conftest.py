"""The GNOME suite's shell, shared by the session, and clients (tests/gnome/gnome_fixtures.py
says how a test reaches them)."""

import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(1, str(HERE.parent / "wayland"))

from gnome_fixtures import gnome, gnome_clients, on_gnome, own_shell  # noqa: E402, F401
