"""What the reliability suites of every desktop share: a window found while others come and go,
and every call of a finder and its window, by name."""

import os

from velvane.exceptions import WindowDoesNotFoundException, WindowDoesNotValidException
from velvane.geometry import Point, Size
from processes import wait_for


def found(finder, title):
    """The first window whose title contains `title`, once the desktop lists one; a window
    listed above it that vanishes meanwhile (windows come and go in some tests) is no error."""

    def attempt():
        try:
            return finder.get_window_by_title(title)
        except (WindowDoesNotFoundException, WindowDoesNotValidException):
            return None

    try:
        return wait_for(attempt, f"a window titled {title!r}")
    except AssertionError as error:
        raise AssertionError(f"{error}; the desktop lists {finder.get_all_titles()!r}") from None


def every_call(title):
    """Every call of a finder and its window but get_os (which asks the kernel, not the
    desktop), by name; the finder's search looks for `title`."""
    return {
        "get_all_windows": lambda finder, window: finder.get_all_windows(),
        "get_all_titles": lambda finder, window: finder.get_all_titles(),
        "get_window_by_title": lambda finder, window: finder.get_window_by_title(title),
        "get_window_by_process_id": lambda finder, window: finder.get_window_by_process_id(os.getpid()),
        "is_valid": lambda finder, window: window.is_valid(),
        "get_title": lambda finder, window: window.get_title(),
        "get_process_id": lambda finder, window: window.get_process_id(),
        "get_size": lambda finder, window: window.get_size(),
        "get_points": lambda finder, window: window.get_points(),
        "get_min_size": lambda finder, window: window.get_min_size(),
        "get_max_size": lambda finder, window: window.get_max_size(),
        "get_screenshot": lambda finder, window: window.get_screenshot(),
        "set_minimize": lambda finder, window: window.set_minimize(True),
        "set_fullscreen": lambda finder, window: window.set_fullscreen(True),
        "resize": lambda finder, window: window.resize(Size(50, 50)),
        "move": lambda finder, window: window.move(Point(1, 1)),
        "close": lambda finder, window: window.close(),
        "to_foreground": lambda finder, window: window.to_foreground(),
        "to_background": lambda finder, window: window.to_background(),
    }
