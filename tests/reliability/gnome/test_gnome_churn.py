"""Windows of two GTK clients opening and closing in a loop under GNOME Shell while threads
list, find, read and capture (tests/reliability/churn.py): no crash, every call answers or
raises the documented error, and every answer is the right window's: its process the client
that opened it, a steady window's the shell's own, each image in its window's colour and no
other's."""

import numpy

import velvane
from churn import CHURNING, churn_calls
from finder_calls import found
from gnome_reliability import churning, in_its_colour, own_read, shown_foot
from wayland_desktop import share_of

STEADY = "2a7f62"


class Unshown(AssertionError):
    """A capture of a window the shell lists but has not shown: all black, or refused."""


# NOTE: GNOME Shell lists a window a moment before it shows it; velvane's extension lists a
# window once it is shown, so none read here is a 0x0 rectangle, refused or all black.
def test_calls_while_windows_come_and_go(on_gnome, gnome_clients, title):
    steady = shown_foot(on_gnome, gnome_clients, title, STEADY)
    clients = {name: churning(on_gnome, gnome_clients, name, colour)
               for name, colour in CHURNING.items()}
    colours = dict(CHURNING, **{title: STEADY})
    owners = {name: client.pid for name, client in clients.items()}
    owners[title] = steady.pid
    finder = velvane.get_finder()

    def capture(name, window):
        try:
            image = window.get_screenshot()
        except RuntimeError as error:
            if "painted nothing" in str(error):
                raise Unshown(str(error)) from error
            raise
        if not numpy.any(image):
            raise Unshown(f"{name}'s image is all black")
        others = [colour for other, colour in colours.items() if other != name]
        if name == title:
            assert in_its_colour(image, STEADY, others)
        else:
            # A GTK window's image, its title bar included; the client's colour shows in it
            # and no other window's does.
            assert share_of(image, colours[name]) > 0, f"{name}'s colour missing"
            assert not any(share_of(image, other) for other in others), \
                f"another window's colour in {name}'s image"

    churn_calls(finder, found(finder, title), own_read(on_gnome, title), owners, capture)
    assert all(client.process.poll() is None for client in clients.values()), \
        "a churning client stopped early"
