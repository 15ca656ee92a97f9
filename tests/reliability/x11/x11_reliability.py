"""What the X11 reliability tests share: the X11 suite's harness on the path, a finder on a
given desktop, and a client of the test's own that makes windows with any properties."""

import os
import pathlib
import sys

X11_TESTS = pathlib.Path(__file__).resolve().parents[2] / "x11"
if str(X11_TESTS) not in sys.path:
    sys.path.insert(0, str(X11_TESTS))

import velvane  # noqa: E402
from finder_calls import found  # noqa: E402,F401 - the suite's tests take it from here
from velvane.exceptions import WindowDoesNotValidException  # noqa: E402
from processes import wait_for  # noqa: E402
from Xlib import X, display  # noqa: E402

# The key of the suite's shared desktops among the session's (x11_fixtures.shared_desktop).
RELIABILITY = "x11-reliability"
# Properties go out in pieces that fit a core request, appended one after another.
PIECE = 1 << 16


def finder_on(desktop):
    os.environ["DISPLAY"] = desktop.display
    os.environ.pop("XAUTHORITY", None)
    return velvane.get_finder()


def listed(finder, title):
    """Waits until `title` is among the titles; a window that vanishes meanwhile is no error."""

    def attempt():
        try:
            return title in finder.get_all_titles()
        except WindowDoesNotValidException:
            return False

    return wait_for(attempt, f"{title!r} listed")


def lists_only_live(finder, gone=None):
    """Waits until every window the window manager lists still exists, and `gone` is no longer
    listed: it drops a destroyed window only when it reaches that event, and one still busy
    with windows an earlier test made and destroyed lists them for a while."""

    def attempt():
        try:
            return gone not in finder.get_all_titles()
        except WindowDoesNotValidException:
            return False

    return wait_for(attempt, "a listing without vanished windows")


class XClient:
    def __init__(self, name):
        self.display = display.Display(name)
        self.root = self.display.screen().root
        self.windows = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self.display.close()

    def atom(self, name):
        return self.display.intern_atom(name)

    def window(self, title, geometry=(10, 10, 200, 150), colour=0x00FF00, mapped=True):
        x, y, width, height = geometry
        window = self.root.create_window(x, y, width, height, 0, X.CopyFromParent, X.InputOutput,
                                         X.CopyFromParent, background_pixel=colour)
        self.set(window, "_NET_WM_NAME", "UTF8_STRING", 8, title.encode())
        if mapped:
            window.map()
        self.display.sync()
        self.windows.append(window)
        return window

    def set(self, window, name, type_name, format, data):
        """Sets a property in pieces; `data` is bytes for format 8, a list of ints otherwise."""
        property_atom, type_atom = self.atom(name), self.atom(type_name)
        step = PIECE if format == 8 else PIECE // (format // 8)
        pieces = [data[i:i + step] for i in range(0, len(data), step)] or [data]
        for n, piece in enumerate(pieces):
            mode = X.PropModeReplace if n == 0 else X.PropModeAppend
            window.change_property(property_atom, type_atom, format, piece, mode)
        self.display.sync()

    def delete(self, window, name):
        window.delete_property(self.atom(name))
        self.display.sync()

    def destroy(self, window):
        window.destroy()
        self.display.sync()

