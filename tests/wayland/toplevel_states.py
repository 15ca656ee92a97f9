"""A task bar of the tests' own: a second Wayland client, written here from the wire format and
sharing no code with velvane or libwayland, that reads what the compositor's
wlr-foreign-toplevel-management tells every client of each window (its title, app id and
states) and asks for a change as a task bar would. Under labwc, which has no channel of its
own, this is the desktop's own answer the suite checks velvane against.
"""

import os
import socket
import struct

from processes import DEADLINE

MANAGER = "zwlr_foreign_toplevel_manager_v1"
# The state event's values, as the protocol numbers them.
STATES = {0: "maximized", 1: "minimized", 2: "activated", 3: "fullscreen"}
# The handle's requests, numbered by their place in the protocol.
REQUESTS = {"maximize": 0, "unmaximize": 1, "minimize": 2, "unminimize": 3, "activate": 4,
            "fullscreen": 8, "unfullscreen": 9}
DISPLAY = 1  # wl_display is always object 1


def u32(value):
    return struct.pack("=I", value)


def string(text):
    data = text.encode() + b"\0"
    return u32(len(data)) + data + b"\0" * (-len(data) % 4)


def read_string(payload, at):
    """The string at `at` and the offset after it."""
    (length,) = struct.unpack_from("=I", payload, at)
    text = payload[at + 4:at + 4 + length - 1].decode(errors="replace")
    return text, at + 4 + length + (-length % 4)


class Window:
    def __init__(self):
        self.title = self.app_id = ""
        self.states = frozenset()
        self.done = self.closed = False


class Toplevels:
    """The compositor's windows by their handles' ids; `windows()` is current as of a round trip."""

    def __init__(self, compositor):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(DEADLINE)
        self.sock.connect(os.path.join(compositor.runtime, compositor.display))
        self.received = b""
        self.next_id = DISPLAY + 1
        self.handlers = {DISPLAY: self._on_display}
        self.globals = {}
        self.handles = {}
        self.registry = self._new(self._on_registry)
        self._send(DISPLAY, 1, u32(self.registry))  # get_registry
        self.roundtrip()
        if MANAGER not in self.globals:
            raise AssertionError(f"{compositor.name} offers no {MANAGER}")
        self.manager = self._bind(MANAGER, 3, self._on_manager)
        self.seat = self._bind("wl_seat", 1, lambda opcode, payload: None)
        self.roundtrip()

    def close(self):
        self.sock.close()

    # What the compositor says.

    def windows(self):
        """The windows it lists now, each fully described (its first done received)."""
        self.roundtrip()
        return [w for w in self.handles.values() if w.done and not w.closed]

    def window(self, title):
        found = [w for w in self.windows() if w.title == title]
        if len(found) != 1:
            raise AssertionError(f"the compositor lists {len(found)} windows titled {title!r}")
        return found[0]

    def states(self, title):
        return self.window(title).states

    # What a task bar asks.

    def request(self, title, change):
        """Asks for `change` (a REQUESTS name) on the window; returns once the compositor has
        read the request."""
        window = self.window(title)
        handle = next(h for h, w in self.handles.items() if w is window)
        if change == "activate":
            args = u32(self.seat)
        elif change == "fullscreen":
            args = u32(0)  # on the output the compositor picks
        else:
            args = b""
        self._send(handle, REQUESTS[change], args)
        self.roundtrip()

    # The wire.

    def _new(self, handler):
        object_id = self.next_id
        self.next_id += 1
        self.handlers[object_id] = handler
        return object_id

    def _bind(self, interface, version, handler):
        name, offered = self.globals[interface]
        object_id = self._new(handler)
        self._send(self.registry, 0,
                   u32(name) + string(interface) + u32(min(version, offered)) + u32(object_id))
        return object_id

    def _send(self, object_id, opcode, args):
        self.sock.sendall(u32(object_id) + u32((8 + len(args)) << 16 | opcode) + args)

    def roundtrip(self):
        answered = []
        callback = self._new(lambda opcode, payload: answered.append(True))
        self._send(DISPLAY, 0, u32(callback))  # sync
        while not answered:
            self._dispatch()
        del self.handlers[callback]

    def _dispatch(self):
        while len(self.received) < 8 or len(self.received) < self._size():
            data = self.sock.recv(65536)
            if not data:
                raise AssertionError("the compositor closed the task bar's connection")
            self.received += data
        size = self._size()
        object_id, word = struct.unpack_from("=II", self.received)
        payload, self.received = self.received[8:size], self.received[size:]
        handler = self.handlers.get(object_id)
        if handler:
            handler(word & 0xFFFF, payload)

    def _size(self):
        return struct.unpack_from("=II", self.received)[1] >> 16

    def _on_display(self, opcode, payload):
        if opcode == 0:  # error
            object_id, code = struct.unpack_from("=II", payload)
            message, _ = read_string(payload, 8)
            raise AssertionError(f"protocol error {code} on object {object_id}: {message}")

    def _on_registry(self, opcode, payload):
        if opcode == 0:  # global
            (name,) = struct.unpack_from("=I", payload)
            interface, at = read_string(payload, 4)
            (version,) = struct.unpack_from("=I", payload, at)
            self.globals[interface] = (name, version)

    def _on_manager(self, opcode, payload):
        if opcode == 0:  # toplevel: a new handle, whose id the compositor chose
            (object_id,) = struct.unpack_from("=I", payload)
            window = self.handles[object_id] = Window()
            self.handlers[object_id] = lambda op, data: self._on_handle(window, op, data)

    def _on_handle(self, window, opcode, payload):
        if opcode == 0:
            window.title, _ = read_string(payload, 0)
        elif opcode == 1:
            window.app_id, _ = read_string(payload, 0)
        elif opcode == 4:
            (length,) = struct.unpack_from("=I", payload)
            values = struct.unpack_from(f"={length // 4}I", payload, 4)
            window.states = frozenset(STATES.get(v, str(v)) for v in values)
        elif opcode == 5:
            window.done = True
        elif opcode == 6:
            window.closed = True
