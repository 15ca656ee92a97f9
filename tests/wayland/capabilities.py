"""What the tested releases' wlroots compositors cannot give, by compositor and version: a test
of such a case asserts the refusal velvane gives there, naming the release, instead of the result."""

import re

import pytest

import releases
from velvane.exceptions import PermissionDeniedException

# The releases whose compositor offers no ext-image-copy-capture-v1 (sway 1.7 and 1.10, labwc
# 0.8): velvane refuses a window's capture there.
NO_CAPTURE = {"sway": {(1, 7), (1, 10)}, "labwc": {(0, 8)}}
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


def captures(compositor):
    return version(compositor) not in NO_CAPTURE.get(compositor.name, set())


def screenshot(compositor, window):
    """The window's capture; where the release cannot capture, asserts velvane's refusal and
    returns None."""
    if captures(compositor):
        return window.get_screenshot()
    refusal = (f"the Wayland compositor {named(compositor)} does not give clients "
               f"ext-image-copy-capture-v1 of a window, so velvane cannot capture a window there")
    with pytest.raises(PermissionDeniedException, match=f"^{re.escape(refusal)}$"):
        window.get_screenshot()
    return None
