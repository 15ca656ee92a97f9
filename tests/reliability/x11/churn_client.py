"""Creates, maps and destroys windows in a tight loop until its standard input closes.

Prints "ready" once the loop runs, then one window id a line as each window is destroyed.
"""

import os
import select
import sys

from Xlib import X, display


def main():
    d = display.Display()
    root = d.screen().root
    name, utf8 = d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING")
    print("ready", flush=True)
    n = 0
    while not select.select([sys.stdin], [], [], 0)[0]:
        window = root.create_window(10 + n % 300, 10, 120, 80, 0, X.CopyFromParent, X.InputOutput,
                                    X.CopyFromParent, background_pixel=0x3366FF)
        window.change_property(name, utf8, 8, f"churn-{n}".encode())
        window.map()
        d.flush()
        if n % 3 == 0:
            d.sync()
        window.destroy()
        d.flush()
        n += 1
    d.close()
    os._exit(0)


main()
