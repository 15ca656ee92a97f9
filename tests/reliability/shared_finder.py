"""Several Python threads sharing one finder and its windows on a desktop reached over D-Bus
(KWin, GNOME Shell), every answer checked against what the desktop itself says."""

from together import run_together


def read(window):
    """What a window tells of itself, as plain values: title, process, left top, size."""
    points, size = window.get_points(), window.get_size()
    return (window.get_title(), window.get_process_id(), points.left_top.x, points.left_top.y,
            size.width, size.height)


def share_one_finder(finder, windows, own, order, capture, seconds=2.0):
    """Lists, finds, reads and captures on several threads at once for `seconds`: the listing
    is `order` (the desktop's own, top-most first), each window's `read` is `own[title]` (the
    desktop's own), and `capture(title, window)` checks one capture. Re-raises the first wrong
    answer or error; fails on a hang (together.run_together)."""

    def listing():
        titles = finder.get_all_titles()
        assert titles == order, f"velvane listed {titles}, the desktop {order}"
        windows = [window.get_title() for window in finder.get_all_windows()]
        assert windows == order, f"velvane's windows are {windows}, the desktop's {order}"

    def searching():
        for title, (_, pid, *_) in own.items():
            by_title = finder.get_window_by_title(title).get_title()
            assert by_title == title, f"the search for {title!r} found {by_title!r}"
            by_pid = finder.get_window_by_process_id(pid).get_title()
            assert by_pid == title, f"the search for process {pid} found {by_pid!r}"

    def reading():
        for title, window in windows.items():
            answer = read(window)
            assert answer == own[title], f"velvane read {answer}, the desktop says {own[title]}"
            assert window.is_valid() is True, f"{title!r} invalid"

    def capturing():
        for title, window in windows.items():
            capture(title, window)

    return run_together([listing, searching, reading, reading, capturing, capturing], seconds)
