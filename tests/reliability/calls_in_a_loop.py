"""One call made over and over while the desktop is stopped, killed or restarted under it: the
program that makes it, and the test's side that reads what it says.

    calls_in_a_loop.py CALL TITLE [renew]

Run as a program, since velvane holds the interpreter lock while a call waits: nothing in the
process that made the call could stop the desktop in its middle, and a hang or a crash fails
the test, not the run. It finds TITLE's window, prints "ready", then makes CALL ("listing": the
finder's titles; "capture": the window's image) until its standard input closes, printing one
JSON object a line for each call: the outcome ("returned", or the error's class and text), the
seconds it took and the answer (the titles, or the image's middle pixel). With "renew", a call
that failed is followed by a new finder (an old one refuses a restarted GNOME Shell, which
numbers its windows afresh). At the end it drops its finders and windows and prints the
descriptors still open that were not before the first finder.
"""

import gc
import json
import os
import pathlib
import queue
import select
import subprocess
import sys
import threading
import time

import velvane
from finder_calls import found
from leakcheck import open_descriptors


def listing(finder, window):
    return finder.get_all_titles()


def capture(finder, window):
    image = window.get_screenshot()
    return [int(v) for v in image[image.shape[0] // 2, image.shape[1] // 2]]


CALLS = {"listing": listing, "capture": capture}


def main(name, title, renew=""):
    before = open_descriptors()
    finder = velvane.get_finder()
    window = found(finder, title)
    call = CALLS[name]
    print("ready", flush=True)
    failed = False
    while not select.select([sys.stdin], [], [], 0)[0]:
        start = time.monotonic()
        try:
            if failed and renew:
                finder = velvane.get_finder()
            answer, outcome = call(finder, window), "returned"
        except Exception as error:  # noqa: BLE001 - reported, the test judges it
            answer, outcome = None, f"{type(error).__name__}: {error}"
        failed = outcome != "returned"
        print(json.dumps({"outcome": outcome, "seconds": time.monotonic() - start,
                          "answer": answer}), flush=True)
    del finder, window
    gc.collect()
    left = {fd: name for fd, name in open_descriptors().items() if before.get(fd) != name}
    print(json.dumps({"descriptors_left": left}), flush=True)


class CallsInALoop:
    """The program above, run on the desktop that os.environ names; its lines are read on a
    thread of their own, so that every wait for one is bounded."""

    def __init__(self, call, title, renew=False):
        here = pathlib.Path(__file__).resolve()
        self.child = subprocess.Popen(
            [sys.executable, str(here), call, title, *(["renew"] if renew else [])],
            env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)), stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        try:
            assert self._next(time.monotonic() + 60) == "ready", self._failure()
        except BaseException:
            self._end()
            raise

    def _read(self):
        for line in self.child.stdout:
            self.lines.put(line.strip())
        self.lines.put(None)

    def _next(self, end):
        try:
            line = self.lines.get(timeout=max(0.0, end - time.monotonic()))
        except queue.Empty:
            return None
        if line is None:
            raise AssertionError(f"the calls ended early: {self._failure()}")
        return line

    def _failure(self):
        try:
            self.child.wait(10)
        except subprocess.TimeoutExpired:
            return "the program is still running"
        return f"status {self.child.returncode}: {self.child.stderr.read()[-3000:]}"

    def until(self, predicate, what, bound):
        """The calls' reports (dicts) up to the first for which `predicate` holds, which must
        come within `bound` seconds."""
        end, seen = time.monotonic() + bound, []
        while (line := self._next(end)) is not None:
            seen.append(json.loads(line))
            if predicate(seen[-1]):
                return seen
        last = seen[-1] if seen else "none"
        raise AssertionError(f"within {bound} s no call showed {what}; the last: {last}")

    def close(self):
        """Ends the loop; returns the descriptors the program had left open at its end."""
        self.child.stdin.close()
        end = time.monotonic() + 60
        try:
            while (line := self._next(end)) is not None:
                report = json.loads(line)
                if "descriptors_left" in report:
                    assert self.child.wait(60) == 0, self._failure()
                    return report["descriptors_left"]
            raise AssertionError("the calls did not end within 60 s")
        finally:
            self._end()

    def _end(self):
        if self.child.poll() is None:
            self.child.kill()
        self.child.wait()
        for stream in (self.child.stdin, self.child.stdout, self.child.stderr):
            stream.close()


if __name__ == "__main__":
    main(*sys.argv[1:])
