"""The one way a test is left out because a tool it needs is missing.

A run that asks for a part of the suite skips such a test and says what is missing. The full
test command (tools/test, which sets VELVANE_NEED_EVERY_TOOL=1) fails it instead, naming the
tool, so that no part of the suite goes untested with a passing run. Tests say what they need
with the marker `unavailable(reason)` (applied by the folders' conftests or a module's
`pytestmark`) or by calling `unavailable(reason)` themselves.
"""

import importlib.util
import os
import shutil

import pytest

EVERY_TOOL = os.environ.get("VELVANE_NEED_EVERY_TOOL") == "1"


def missing_programs(names):
    return [name for name in names if shutil.which(name) is None]


def missing_modules(names):
    missing = []
    for name in names:
        try:
            found = importlib.util.find_spec(name) is not None
        except ImportError:
            found = False
        if not found:
            missing.append(name)
    return missing


def reason_for(programs=(), modules=()):
    """What is missing of the programs and Python modules, or None."""
    missing = missing_programs(programs) + [f"the Python module {m}" for m in missing_modules(modules)]
    return "missing: " + ", ".join(missing) if missing else None


def unavailable(reason):
    """Leaves the calling test out: a skip, or in the full test command a failure."""
    if EVERY_TOOL:
        pytest.fail(f"{reason} (the full test command runs every suite)", pytrace=False)
    pytest.skip(reason)


def mark_folder(items, folder, reason):
    """Marks every collected test under `folder` as unavailable for `reason`."""
    for item in items:
        if folder in item.path.resolve().parents:
            item.add_marker(pytest.mark.unavailable(reason))
