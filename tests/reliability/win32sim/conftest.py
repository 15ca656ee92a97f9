"""The simulated Win32 desktop's fault, leak and thread suites share its fixtures."""

from win32sim_fixtures import desktop, finder, opened  # noqa: F401  (fixtures)
