"""What the Wayland reliability tests share: a window found once the compositor lists it, a
small window of one colour, the environment of a Python child, and a relay that kills the
compositor while a client waits on it."""

import os
import select
import signal
import socket
import sys
import threading

from velvane.exceptions import WindowDoesNotFoundException, WindowDoesNotValidException
from processes import wait_for

# A capture's cost grows with the window: small windows keep thousands of them quick (sway
# floats no window smaller than 75x50).
SMALL = (80, 60)


def found(finder, title):
    """The first window whose title contains `title`, once the compositor lists one; a window
    listed above it that vanishes meanwhile (windows come and go in some tests) is no error."""

    def attempt():
        try:
            return finder.get_window_by_title(title)
        except (WindowDoesNotFoundException, WindowDoesNotValidException):
            return None

    return wait_for(attempt, f"a window titled {title!r}")


def small_window(compositor, clients, title, colour):
    """A foot window of SMALL size in one colour. sway tiles it over the whole output unless it
    floats, so there it floats at that size."""
    client = clients.foot(title, colour, "x".join(map(str, SMALL)))
    if compositor.name == "sway":
        compositor.float(client)
        compositor.command_on(client.con_id, "resize set {} {}".format(*SMALL))
        wait_for(lambda: compositor.view(title)["rect"]["width"] == SMALL[0],
                 f"{title!r} at its small size")
    return client


def child_env(**overrides):
    """os.environ (the compositor a test entered) for a Python child that imports velvane and
    these tests' modules."""
    return dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path), **overrides)


class Relay:
    """A socket between one client and the compositor that passes their messages both ways,
    file descriptors included, until it is armed: then the first request of the client that
    `halts(fds)` picks reaches a compositor stopped for it (SIGSTOP), which is killed (SIGKILL)
    before it can read it. The client is left waiting for an answer when the compositor dies, and
    sees the connection end as it would without the relay.
    """

    def __init__(self, path, compositor):
        self.path = path
        self.compositor = compositor
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(str(path))
        self.listener.listen(1)
        self.halts = None
        self.killed = threading.Event()
        self.errors = []
        self._stop_reading, self._stop = os.pipe()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def arm(self, halts):
        self.halts = halts

    def close(self):
        os.write(self._stop, b"x")
        self.thread.join(10)
        for fd in (self._stop_reading, self._stop):
            os.close(fd)
        self.listener.close()
        if self.errors:
            raise self.errors[0]

    def _readable(self, sockets):
        ready, _, _ = select.select([*sockets, self._stop_reading], [], [])
        return [] if self._stop_reading in ready else ready

    def _run(self):
        try:
            if not self._readable([self.listener]):
                return
            client, _ = self.listener.accept()
            upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            upstream.connect(str(self.compositor.runtime / self.compositor.display))
            with client, upstream:
                self._pass(client, upstream)
        except BaseException as error:  # noqa: BLE001 - raised again by close()
            self.errors.append(error)

    def _pass(self, client, upstream):
        other = {client: upstream, upstream: client}
        while True:
            ready = self._readable(other)
            if not ready:
                return
            for source in ready:
                try:
                    data, fds, _, _ = socket.recv_fds(source, 1 << 16, 64)
                except ConnectionResetError:
                    return  # the compositor died with requests unread
                if not data:
                    return  # one end hung up: so does the other, as the sockets close
                halt = source is client and self.halts is not None and self.halts(fds)
                if halt:
                    self.halts = None
                    os.kill(self.compositor.process.pid, signal.SIGSTOP)
                sent = socket.send_fds(other[source], [data], fds)
                other[source].sendall(data[sent:])
                for fd in fds:
                    os.close(fd)
                if halt:
                    self.compositor.process.kill()
                    self.compositor.process.wait()
                    self.killed.set()
