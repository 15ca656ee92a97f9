"""A window with properties no toolkit sets; prints its X id and reports the messages it gets.

Options choose the raw WM_NAME and _NET_WM_NAME bytes (hex), a _NET_WM_PID to claim,
and whether it takes WM_DELETE_WINDOW and whether it then closes or ignores it; a WM_CLASS of
raw bytes (hex), of any type and format, or none.
"""

import argparse
import sys

from Xlib import X, Xatom, display


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wm-name", default="", help="hex bytes of a STRING WM_NAME")
    parser.add_argument("--net-wm-name", help="hex bytes of a UTF8_STRING _NET_WM_NAME")
    parser.add_argument("--wm-name-type", default="STRING")
    parser.add_argument("--pid", type=int, help="a _NET_WM_PID to claim")
    parser.add_argument("--delete", choices=["close", "ignore", "none"], default="close")
    parser.add_argument("--wm-class", help="hex bytes of WM_CLASS")
    parser.add_argument("--wm-class-type", default="STRING")
    parser.add_argument("--wm-class-format", type=int, choices=[8, 16, 32], default=8)
    parser.add_argument("--colour", default="00ff00")
    parser.add_argument("--geometry", default="200x150+50+50")
    args = parser.parse_args()

    d = display.Display()
    screen = d.screen()
    size, x, y = args.geometry.split("+")
    width, height = map(int, size.split("x"))
    window = screen.root.create_window(
        int(x), int(y), width, height, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
        background_pixel=int(args.colour, 16), event_mask=X.StructureNotifyMask,
    )
    atom = d.intern_atom
    window.change_property(Xatom.WM_NAME, atom(args.wm_name_type), 8, bytes.fromhex(args.wm_name))
    if args.net_wm_name is not None:
        window.change_property(atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                               bytes.fromhex(args.net_wm_name))
    if args.wm_class is not None:
        value = bytes.fromhex(args.wm_class)
        if args.wm_class_format != 8:
            step = args.wm_class_format // 8
            value = [int.from_bytes(value[i:i + step], "little") for i in range(0, len(value), step)]
        window.change_property(Xatom.WM_CLASS, atom(args.wm_class_type), args.wm_class_format, value)
    if args.pid is not None:
        window.change_property(atom("_NET_WM_PID"), Xatom.CARDINAL, 32, [args.pid])
    if args.delete != "none":
        window.change_property(atom("WM_PROTOCOLS"), Xatom.ATOM, 32, [atom("WM_DELETE_WINDOW")])
    # User-specified position and size, so that window managers place it as asked.
    window.change_property(Xatom.WM_NORMAL_HINTS, Xatom.WM_SIZE_HINTS, 32,
                           [1 | 2, int(x), int(y), width, height] + [0] * 13)
    window.map()
    d.sync()
    print(window.id, flush=True)
    while True:
        message = d.next_event()
        if message.type == X.ClientMessage and message.data[1][0] == atom("WM_DELETE_WINDOW"):
            print("delete", flush=True)
            if args.delete == "close":
                window.destroy()
                d.sync()
                return
        if message.type == X.DestroyNotify:
            return


if __name__ == "__main__":
    sys.exit(main())
