"""What the Wayland reliability tests share: a window found once the compositor lists it, a
small window of one colour, the environment of a Python child, and a relay that kills the
compositor while a client waits on it, or holds back the compositor's answers."""

import json
import os
import pathlib
import select
import signal
import socket
import subprocess
import sys
import threading
import time

from finder_calls import found  # noqa: F401 - the suite's tests take it from here
from processes import stop, wait_for

# A capture's cost grows with the window: small windows keep thousands of them quick (sway
# floats no window smaller than 75x50).
SMALL = (80, 60)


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


def run_child(relay, program, args, arm, bound):
    """Runs a child program of this folder through the relay to its end, or kills it after
    `bound` seconds: `arm(relay)` once it prints "ready", then it is told to go. Returns its
    exit status, its lines (JSON) and its errors."""
    here = pathlib.Path(__file__).resolve().parent
    child = subprocess.Popen([sys.executable, str(here / program), *args],
                             env=child_env(WAYLAND_DISPLAY=str(relay.path)), stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    watchdog = threading.Timer(bound, child.kill)
    watchdog.start()
    try:
        lines = []
        while (line := child.stdout.readline()) not in ("ready\n", ""):
            lines.append(line)
        arm(relay)
        out, err = child.communicate("go\n")
    finally:
        watchdog.cancel()
        stop(child)
    return child.returncode, [json.loads(line) for line in lines + out.splitlines()], err


def child_env(**overrides):
    """os.environ (the compositor a test entered) for a Python child that imports velvane and
    these tests' modules."""
    return dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path), **overrides)


class Relay:
    """A socket between one client and the compositor that passes their messages both ways,
    file descriptors included, until it is armed: then the first request of the client that
    `halts(fds)` picks reaches a compositor stopped for it (SIGSTOP), which is killed (SIGKILL)
    before it can read it. The client is left waiting for an answer when the compositor dies, and
    sees the connection end as it would without the relay. Armed with a `delay` instead, it holds
    each chunk the compositor sends for that many seconds before passing it on, in order: every
    answer the client waits for comes that much late.
    """

    def __init__(self, path, compositor):
        self.path = path
        self.compositor = compositor
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(str(path))
        self.listener.listen(1)
        self.halts = None
        self.delay = 0.0
        self.killed = threading.Event()
        self.errors = []
        self._stop_reading, self._stop = os.pipe()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def arm(self, halts=None, delay=0.0):
        self.halts = halts
        self.delay = delay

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
                if source is upstream and self.delay:
                    time.sleep(self.delay)  # held back: the client waits that much longer
                halt = source is client and self.halts is not None and self.halts(fds)
                if halt:
                    self.halts = None
                    os.kill(self.compositor.process.pid, signal.SIGSTOP)
                try:
                    sent = socket.send_fds(other[source], [data], fds)
                    other[source].sendall(data[sent:])
                except BrokenPipeError:
                    return  # one end hung up while a chunk for it was on its way
                finally:
                    for fd in fds:
                        os.close(fd)
                if halt:
                    self.compositor.process.kill()
                    self.compositor.process.wait()
                    self.killed.set()
