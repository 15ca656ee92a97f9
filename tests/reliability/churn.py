"""Windows opening and closing while threads list, find, read and capture on a desktop reached
over D-Bus (KWin, GNOME Shell): every call answers or raises the documented
WindowDoesNotValidException (WindowDoesNotFoundException for a search), and every answer is the
right window's: its title one that was opened, its process the client that opened it, and what
`capture` checks of its image."""

import pathlib

from shared_finder import read
from together import run_together
from velvane.exceptions import WindowDoesNotFoundException, WindowDoesNotValidException

# GTK windows titled NAME-N, each of the client's colour, opening and closing in a loop.
CHURN_CLIENT = pathlib.Path(__file__).resolve().parent / "wayland" / "churn_client.py"
CHURNING = {"churn-a": "c04020", "churn-b": "3050d0"}


def churn_calls(finder, steady, own_steady, owners, capture):
    """Runs the threads until a churning window was read and captured and another vanished under
    a call. `steady` is a window that stays, `own_steady` its `read` as the desktop says;
    `owners` the pid of each churning client by name, and the steady window's by its title;
    `capture(name, window)` checks one capture of the window of `name` (a churning client's or
    the steady title): its image, or the desktop's refusal."""
    seen = {"listed": 0, "read": 0, "captured": 0, "vanished": 0}

    def owner(title):
        """The name of the client a listed title belongs to; fails for a window nobody opened."""
        if title == own_steady[0]:
            return title
        name = title.rpartition("-")[0]
        assert name in CHURNING, f"a window nobody opened: {title!r}"
        return name

    def listing():
        titles = finder.get_all_titles()
        assert own_steady[0] in titles, f"the steady window is not in {titles}"
        seen["listed"] += any(owner(title) in CHURNING for title in titles)

    def querying():
        for listed in finder.get_all_windows():
            try:
                title, pid, *_ = read(listed)
                name = owner(title)
                if name not in CHURNING:
                    continue  # the steady window has a thread of its own
                assert pid == owners[name], f"{title!r} told another client's process"
                seen["read"] += 1
                capture(name, listed)
                seen["captured"] += 1
            except WindowDoesNotValidException:
                seen["vanished"] += 1

    def searching():
        for name, pid in owners.items():
            try:
                by_title = finder.get_window_by_title(name).get_title()
                assert owner(by_title) == name, f"the search for {name!r} found {by_title!r}"
                by_pid = finder.get_window_by_process_id(pid).get_title()
                assert owner(by_pid) == name, f"the search for {name}'s process found {by_pid!r}"
            except WindowDoesNotValidException:
                seen["vanished"] += 1
            except WindowDoesNotFoundException:
                pass  # no window of that client is open at the moment

    def steady_window():
        answer = read(steady)
        assert answer == own_steady, f"velvane read {answer}, the desktop says {own_steady}"
        assert steady.is_valid() is True, "the steady window invalid"
        capture(own_steady[0], steady)

    # Until a churning window was read, captured, and vanished under a call: else the test
    # proved nothing. Under the sanitizers on a busy machine that can take a while.
    run_together([listing, querying, searching, steady_window], 2.0,
                 until=lambda: min(seen.values()) > 0,
                 what="a churning window listed, read, captured, and vanished under a call")
    return seen
