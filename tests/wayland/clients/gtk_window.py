"""A GTK 3 window filled with one colour, with a title: a Wayland client velvane did not write.

    gtk_window.py TITLE RRGGBB [WIDTHxHEIGHT]

An empty TITLE leaves the title unset. Prints "drawn" on stdout once the window has painted its
first frame, then runs until it is closed or ended; each line on stdin is a new title for it
(an empty line clears the title), answered "retitled", or, beginning with "!", a change of
state the window asks of the compositor itself (!maximize, !unmaximize, !iconify, !fullscreen,
!unfullscreen), answered "asked" once the compositor has read the request. The colour comes
from a style sheet, so no cairo binding is needed.
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    title, colour = sys.argv[1], sys.argv[2]
    width, height = map(int, (sys.argv[3] if len(sys.argv) > 3 else "320x240").split("x"))
    style = Gtk.CssProvider()
    style.load_from_data(f"window {{ background-color: #{colour}; background-image: none; }}".encode())
    Gtk.StyleContext.add_provider_for_screen(window_screen(), style,
                                             Gtk.STYLE_PROVIDER_PRIORITY_USER)
    window = Gtk.Window(title=title) if title else Gtk.Window()
    window.set_default_size(width, height)
    window.connect("destroy", Gtk.main_quit)
    window.connect("realize", report_first_frame)
    window.show_all()
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, retitle, window)
    Gtk.main()


def retitle(_channel, condition, window):
    line = sys.stdin.readline()
    if not line:
        return False
    if line.startswith("!"):
        getattr(window, line[1:].strip())()
        # A round trip: the compositor has read the request once it answers.
        window_screen().get_display().sync()
        print("asked", flush=True)
        return True
    window.set_title(line.rstrip("\n"))
    print("retitled", flush=True)
    return True


def window_screen():
    from gi.repository import Gdk
    return Gdk.Screen.get_default()


def report_first_frame(window):
    clock = window.get_frame_clock()
    handler = None

    def painted(_clock):
        clock.disconnect(handler)
        print("drawn", flush=True)

    handler = clock.connect("after-paint", painted)


if __name__ == "__main__":
    main()
