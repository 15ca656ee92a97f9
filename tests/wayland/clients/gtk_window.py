"""A GTK 3 window painted one colour, with a title: a Wayland client velvane did not write.

    gtk_window.py TITLE RRGGBB [WIDTHxHEIGHT]

Prints "drawn" on stdout once the window has painted itself, then runs until it is closed
or ended.
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    title, colour = sys.argv[1], sys.argv[2]
    width, height = map(int, (sys.argv[3] if len(sys.argv) > 3 else "320x240").split("x"))
    red, green, blue = (int(colour[i:i + 2], 16) / 255 for i in (0, 2, 4))
    window = Gtk.Window(title=title)
    window.set_default_size(width, height)
    area = Gtk.DrawingArea()
    window.add(area)
    reported = False

    def paint(_widget, cairo):
        nonlocal reported
        cairo.set_source_rgb(red, green, blue)
        cairo.paint()
        if not reported:
            reported = True
            # The frame is committed after this handler: report from the idle that follows.
            GLib.idle_add(lambda: print("drawn", flush=True) and False)
        return False

    area.connect("draw", paint)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
