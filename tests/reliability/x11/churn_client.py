"""Creates, maps and destroys windows in a tight loop until its standard input closes.

Prints "ready" once the loop runs.
With "--paced" (a window manager runs), every PACE-th window is kept until the window manager
has framed it: a window manager does a dozen round trips for each window it manages, and
one left seconds of map requests behind is still working through them in the next test.
"""

import os
import select
import sys
import time

from Xlib import X, display

PACE = 20
# A window manager that framed nothing for this long will not: the churn goes on unpaced.
FRAMED_BOUND = 5.0


def wait_framed(d, window):
    """Until the window manager has reparented the window, within FRAMED_BOUND seconds."""
    end = time.monotonic() + FRAMED_BOUND
    while time.monotonic() < end:
        while d.pending_events():
            event = d.next_event()
            if event.type == X.ReparentNotify and event.window.id == window.id:
                return
        select.select([d.fileno()], [], [], max(0.0, end - time.monotonic()))


def main():
    paced = "--paced" in sys.argv[1:]
    d = display.Display()
    root = d.screen().root
    name, utf8 = d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING")
    print("ready", flush=True)
    n = 0
    while not select.select([sys.stdin], [], [], 0)[0]:
        pacing = paced and n % PACE == 0
        window = root.create_window(10 + n % 300, 10, 120, 80, 0, X.CopyFromParent, X.InputOutput,
                                    X.CopyFromParent, background_pixel=0x3366FF,
                                    event_mask=X.StructureNotifyMask if pacing else 0)
        window.change_property(name, utf8, 8, f"churn-{n}".encode())
        window.map()
        d.flush()
        if pacing:
            wait_framed(d, window)
        elif n % 3 == 0:
            d.sync()
        window.destroy()
        d.flush()
        n += 1
    d.close()
    os._exit(0)


main()
