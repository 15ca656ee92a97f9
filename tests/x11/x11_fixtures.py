"""The session's shared X desktops, for the X11 suite's fixtures and its reliability suite's."""

from x11_desktop import Desktop

# A server without the extensions the backend prefers, to exercise its fallbacks.
PLAIN_EXTENSIONS = ("Composite", "MIT-SHM", "X-Resource")


def start_desktop(kind):
    """How the shared desktop of `kind` starts: "plain" is a server without the extensions the
    backend prefers and no window manager."""
    if kind == "plain":
        return lambda home: Desktop("none", home, PLAIN_EXTENSIONS)
    return lambda home: Desktop(kind, home)


def shared_desktop(shared_desktops, kind, suite="x11"):
    """The session's one X desktop of `kind` for `suite` (tests/processes.py), started on first
    use. The reliability suite's are its own: what the X11 suite's tests leave of a desktop's
    state (its current desktop, a window moved to another) is no business of theirs."""
    return shared_desktops.get(f"{suite}-{kind}", start_desktop(kind))
