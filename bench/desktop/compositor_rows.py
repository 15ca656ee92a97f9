"""What the compositors' rows (sway, KWin, GNOME Shell) share: the tools a run needs, and a
velvane finder made in the compositor's session."""

import importlib
import os
import shutil
import sys


def missing_reason(tools):
    """"missing: a, b" for the tools not on PATH, or "" when all are there."""
    missing = [tool for tool in tools if shutil.which(tool) is None]
    return "missing: " + ", ".join(missing) if missing else ""


def velvane_finder(module_dir, desktop):
    """velvane from `module_dir`, its finder made with the environment `desktop.velvane_env()`
    sets (a name whose value is None is removed)."""
    if str(module_dir) not in sys.path:
        sys.path.insert(0, str(module_dir))
    velvane = importlib.import_module("velvane")
    for name, value in desktop.velvane_env().items():
        if value is None:
            os.environ.pop(name, None)
        else:
            os.environ[name] = value
    return velvane.get_finder()
