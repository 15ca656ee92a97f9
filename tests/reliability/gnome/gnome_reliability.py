"""What the GNOME Shell reliability tests share: what the shell itself says of its windows (the
suite's probe extension), in the terms velvane answers in, and clients that paint one colour."""

import subprocess
import sys

from churn import CHURN_CLIENT
from wayland_desktop import centre, read_line, rgb, share_of
from wayland_fixtures import gtk_missing, need

# The window types velvane lists, as the probe names them.
TOP_LEVEL = ("NORMAL", "DIALOG", "MODAL_DIALOG", "UTILITY")


def own_read(shell, title):
    """The shell's own answer for the window titled `title`, as shared_finder.read gives
    velvane's."""
    own = shell.window(title)
    return (own["title"], own["pid"], *own["frame"])


def own_order(shell):
    """The shell's own listing of its top-level windows' titles, top-most first."""
    return [window["title"] for window in shell.windows() if window["type"] in TOP_LEVEL]


def shown_foot(shell, clients, title, colour, size="120x90"):
    """A foot window of one colour, once the shell shows what it drew."""
    client = clients.foot(title, colour, size)
    shell.wait_shown(title, colour)
    return client


def churning(shell, clients, name, colour):
    """A GTK client opening and closing windows of one colour (tests/reliability/churn.py), once
    it has shown its first."""
    need(reason=gtk_missing())
    client = clients.spawn([sys.executable, str(CHURN_CLIENT), name, colour], name, colour,
                           env=dict(shell.env, GDK_BACKEND="wayland"), stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, text=True)
    assert read_line(client.process.stdout) == "ready", f"{name} showed no window"
    return client


def in_its_colour(image, colour, others):
    """The window's colour fills its middle, and none of the `others` shows."""
    return centre(image) == rgb(colour) and not any(share_of(image, other) for other in others)
