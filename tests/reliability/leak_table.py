"""The leak tests' table of operations over a desktop's bus (KWin's, GNOME Shell's): listing,
reading and new finders on a steady window, each checked against the desktop's own answer, and a
closed window; and the check every leak test's row is run through."""

import os

import velvane
from finder_calls import found
from leakcheck import leftovers
from processes import wait_for

SANITIZED = bool(os.environ.get("VELVANE_SANITIZED"))
MEGABYTE = 1 << 20


class Steady:
    """The steady window `desktop` shows as "leak-steady" (opened by the caller) and one titled
    "leak-gone" closed since, with the rows every desktop repeats on them (`rows`)."""

    def __init__(self, desktop, clients, own_order, own_read, repeats):
        self.finder = velvane.get_finder()
        self.window = found(self.finder, "leak-steady")
        self.order = own_order(desktop)
        _, _, x, y, self.width, self.height = own_read(desktop, "leak-steady")
        self.corners = [(x, y), (x + self.width, y), (x + self.width, y + self.height),
                        (x, y + self.height)]
        closing = clients.foot("leak-gone")
        self.gone = found(self.finder, "leak-gone")
        desktop.close_client(closing)
        wait_for(lambda: not self.gone.is_valid(), "the closed window to be invalid")
        self.rows = {
            "listing": (self.listing, repeats),
            "read": (self.reading, repeats),
            "new-finder": (self.new_finder, 300),
        }

    def listing(self):
        assert len(self.finder.get_all_windows()) == len(self.order)

    def reading(self):
        points = self.window.get_points()
        assert [(p.x, p.y) for p in (points.left_top, points.right_top, points.right_bottom,
                                     points.left_bottom)] == self.corners

    def new_finder(self):
        assert velvane.get_finder().get_all_titles() == self.order


def assert_flat(operations, name):
    """Row `name` of a leak test's table, repeated, leaves the open descriptors as they were
    and (unless under the sanitizers, whose own bookkeeping grows memory) resident memory
    within a megabyte."""
    operation, repeats = operations[name]
    grown, opened = leftovers(operation, repeats, warmup=max(5, repeats // 20))
    assert opened == {}
    if not SANITIZED:
        assert grown < MEGABYTE
