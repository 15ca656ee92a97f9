"""Opens and closes GTK windows in a loop until its standard input closes.

    churn_client.py NAME RRGGBB

Each window is titled NAME-N and filled with the colour. Once window N has been shown (the
compositor asked for its next frame), window N-KEPT closes and window N+1 opens, so a few are
mapped at any time, each for a few of the compositor's frames. Prints "ready" once the first has
been shown.
"""

import itertools
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

# How many of the latest windows stay open: enough that a window often lives through a few calls.
KEPT = 6


class Churn:
    def __init__(self, name):
        self.name = name
        self.numbers = itertools.count()
        self.windows = []
        self.ready = False

    def open_next(self):
        window = Gtk.Window(title=f"{self.name}-{next(self.numbers)}")
        window.set_default_size(120, 90)
        window.connect("realize", self.watch)
        window.show_all()
        self.windows.append(window)
        return False

    def watch(self, window):
        clock = window.get_frame_clock()
        paints = itertools.count(1)

        def painted(_clock):
            # GTK paints its second frame once the compositor sent the first one's frame
            # callback: the window has been shown.
            count = next(paints)
            if count == 1:
                window.queue_draw()
            elif count == 2:
                clock.disconnect(handler)
                self.shown(window)

        handler = clock.connect("after-paint", painted)

    def shown(self, window):
        if not self.ready:
            self.ready = True
            print("ready", flush=True)
        while len(self.windows) > KEPT:
            self.windows.pop(0).destroy()
        GLib.idle_add(self.open_next)


def main():
    name, colour = sys.argv[1], sys.argv[2]
    style = Gtk.CssProvider()
    style.load_from_data(f"window {{ background-color: #{colour}; background-image: none; }}".encode())
    Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), style,
                                             Gtk.STYLE_PROVIDER_PRIORITY_USER)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, lambda *_: Gtk.main_quit())
    Churn(name).open_next()
    Gtk.main()


if __name__ == "__main__":
    main()
