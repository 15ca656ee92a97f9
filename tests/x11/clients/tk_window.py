"""A Tk window with a chosen title, colour, geometry and size limits; prints its X id, then waits.

Usage: tk_window.py TITLE COLOUR WIDTHxHEIGHT+X+Y [--min WxH] [--max WxH]
Lines on its standard input act on it: "withdraw" withdraws the window, "show" shows it
again, "iconify" minimises it, "fullscreen" puts it in fullscreen (each as the application
itself asks); it ends when its standard input closes.
"""

import argparse
import sys
import tkinter

from Xlib import display


def size(text):
    width, height = text.split("x")
    return int(width), int(height)


def obey(root, line):
    command = line.strip()
    if not line:
        root.destroy()
    elif command == "withdraw":
        root.withdraw()
    elif command == "show":
        root.deiconify()
    elif command == "iconify":
        root.iconify()
    elif command == "fullscreen":
        root.attributes("-fullscreen", True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("title")
    parser.add_argument("colour")
    parser.add_argument("geometry")
    parser.add_argument("--min", type=size)
    parser.add_argument("--max", type=size)
    args = parser.parse_args()

    root = tkinter.Tk()
    root.title(args.title)
    root.configure(background=args.colour)
    root.geometry(args.geometry)
    if args.min:
        root.minsize(*args.min)
    if args.max:
        root.maxsize(*args.max)
    root.tk.createfilehandler(sys.stdin, tkinter.READABLE, lambda *_: obey(root, sys.stdin.readline()))
    root.update()
    # Tk draws in an inner window; the top-level window the desktop sees is its parent,
    # the wrapper (not "wm frame", which names the window manager's frame once there is one).
    inner = display.Display().create_resource_object("window", root.winfo_id())
    print(inner.query_tree().parent.id, flush=True)
    root.mainloop()


main()
