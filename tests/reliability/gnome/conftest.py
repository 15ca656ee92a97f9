"""The GNOME suite's shared headless GNOME Shell with velvane's extension and the suite's probe
(tests/gnome/gnome_fixtures.py), for the GNOME Shell reliability tests, and a shell of a test's
own for a test that stops or kills it."""

import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
TESTS = HERE.parents[1]
for folder in (TESTS / "wayland", TESTS / "gnome", HERE):
    if str(folder) not in sys.path:
        sys.path.insert(0, str(folder))

from gnome_fixtures import gnome, gnome_clients, on_gnome, own_shell  # noqa: E402, F401
