"""An X11 window with a title and one colour but no WM_CLASS: a window that names no class.

    classless_x_window.py TITLE RRGGBB

Runs until it is ended; the X server to use is DISPLAY's.
"""

import os
import sys

from Xlib import X, Xatom, display


def main():
    title, colour = sys.argv[1], int(sys.argv[2], 16)
    connection = display.Display()
    screen = connection.screen()
    window = screen.root.create_window(0, 0, 320, 240, 0, screen.root_depth, X.InputOutput,
                                       X.CopyFromParent, background_pixel=colour,
                                       event_mask=X.ExposureMask)
    window.set_wm_name(title)
    window.change_property(connection.intern_atom("_NET_WM_NAME"), connection.intern_atom("UTF8_STRING"),
                           8, title.encode())
    window.change_property(connection.intern_atom("_NET_WM_PID"), Xatom.CARDINAL, 32, [os.getpid()])
    window.map()
    connection.flush()
    while True:
        connection.next_event()


if __name__ == "__main__":
    main()
