"""The Win32 backend's suite runs over the simulated desktop's fixtures."""

from win32sim_fixtures import desktop, finder, opened  # noqa: F401  (fixtures)
