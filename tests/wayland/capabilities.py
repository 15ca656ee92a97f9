"""What the tested releases' wlroots compositors cannot give, by compositor and version: a test
of such a case asserts the refusal velvane gives there, naming the release, instead of the result."""

import re

import pytest

import releases
from velvane.exceptions import PermissionDeniedException

# How a release captures a window where it offers no ext-image-copy-capture-v1: "output", its
# part of the output (wlr-screencopy), where sway's tree shows nothing covers it (sway 1.7 and
# 1.10); None, refused (labwc 0.8, which tells no window's place). Elsewhere its own content.
OLDER_CAPTURE = {"sway": {(1, 7): "output", (1, 10): "output"}, "labwc": {(0, 8): None}}
OWN = "own"
# Why a window's part of the output is not its own, as velvane says it.
BEHIND = ("sway does not show it now (it is on a workspace not shown, in the scratchpad, behind a "
          "tab or behind a fullscreen window)")
COVERED = "another window covers part of it"
OFF_OUTPUT = "it is not wholly on one output"
# The sway releases whose get_tree names no foreign-toplevel identifier (1.11 began to): velvane
# pairs a window with a view by its title and app id there, and refuses a window that another
# view's title and app id make ambiguous.
NO_IDENTIFIER = {"sway": {(1, 7), (1, 10)}}


def version(compositor):
    """The compositor's (major, minor) in the release under test."""
    found = releases.version(compositor.name)
    assert found, f"{releases.label()} has no {compositor.name} package"
    return found[:2]


def named(compositor):
    """The compositor as velvane's refusals name it: with the version sway itself tells."""
    if compositor.name == "sway":
        return f"sway {compositor.swaymsg('-t', 'get_version')['human_readable']}"
    return compositor.name


def identifies(compositor):
    return version(compositor) not in NO_IDENTIFIER.get(compositor.name, set())


def capture_kind(compositor):
    return OLDER_CAPTURE.get(compositor.name, {}).get(version(compositor), OWN)


def captures(compositor):
    return capture_kind(compositor) is not None


def screenshot(compositor, window, hidden=None):
    """The window's capture; where the release cannot capture it (at all, or since it is
    `hidden`, one of the clauses above, on the output), asserts velvane's refusal and returns
    None."""
    kind = capture_kind(compositor)
    if kind == OWN or (kind == "output" and not hidden):
        return window.get_screenshot()
    if kind == "output":
        refusal = (f"the Wayland compositor {named(compositor)} gives clients no capture of a "
                   f"window's own content (ext-image-copy-capture-v1), only what its output "
                   f"shows (wlr-screencopy-unstable-v1), and {hidden}, so velvane cannot "
                   f"capture the window there")
    else:
        refusal = (f"the Wayland compositor {named(compositor)} does not give clients "
                   f"ext-image-copy-capture-v1 of a window, so velvane cannot capture a window "
                   f"there")
    with pytest.raises(PermissionDeniedException, match=f"^{re.escape(refusal)}$"):
        window.get_screenshot()
    return None
