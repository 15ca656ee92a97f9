"""Several Python threads sharing one finder and its windows on GNOME Shell: listing, finding,
reading and capturing at once, every answer the shell's own (the suite's probe) and every
capture in its window's colour.

A call holds the interpreter lock from start to end, so no two threads are inside velvane at
once and the finder's one bus connection (sd-bus allows one thread at a time on it) is never
used by two: what this checks is the connection left right by each call for the next, whichever
thread makes it."""

import velvane
from finder_calls import found
from gnome_reliability import in_its_colour, own_order, own_read, shown_foot
from shared_finder import share_one_finder

COLOURS = ["c03030", "30a040", "3040c0", "c0a020"]


def test_threads_share_one_finder_and_its_windows(on_gnome, gnome_clients, title):
    colours = {f"{title}-{n}": colour for n, colour in enumerate(COLOURS)}
    for name, colour in colours.items():
        shown_foot(on_gnome, gnome_clients, name, colour)
    finder = velvane.get_finder()
    windows = {name: found(finder, name) for name in colours}
    own = {name: own_read(on_gnome, name) for name in colours}

    def capture(name, window):
        others = [colour for other, colour in colours.items() if other != name]
        assert in_its_colour(window.get_screenshot(), colours[name], others), name

    share_one_finder(finder, windows, own, own_order(on_gnome), capture)
