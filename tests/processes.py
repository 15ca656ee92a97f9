"""Waiting for what a test started, stopping it, and the desktops a test session shares: used by
every suite's desktops and fixtures."""

import subprocess
import time

# How long a desktop, a client or an answer may take before the test fails.
DEADLINE = 10.0


def wait_for(predicate, what, timeout=DEADLINE):
    """Polls `predicate` until it returns something true; fails after `timeout` seconds."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.02)


def stop(process):
    """Ends a process we started, by its pid, and reaps it."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream:
            stream.close()


class Shared:
    """The desktops, compositors and shells the session's tests share, whichever suite's they are:
    each started once, on first use, under its key, and closed when the session ends (the
    `shared_desktops` fixture of tests/conftest.py). Sharing leaves no test depending on another: the
    fixtures close the clients each test opens."""

    def __init__(self, home):
        self.home = home
        self.started = {}
        self.failed = {}

    def get(self, key, start):
        """The one under `key`, started on first use by `start(home)` with a folder of its own.

        One that failed to start fails every test that asks for it with the same error; one whose
        main process (its `process`, where it has one) has exited since is said to have.
        """
        if key in self.failed:
            raise self.failed[key]
        if key not in self.started:
            home = self.home / key
            home.mkdir()
            try:
                self.started[key] = start(home)
            except Exception as error:
                self.failed[key] = error
                raise
        shared = self.started[key]
        process = getattr(shared, "process", None)
        if process is not None and process.poll() is not None:
            raise AssertionError(f"the shared {key} exited with {process.returncode} "
                                 f"during an earlier test: {shared.log_text()}")
        return shared

    def close(self):
        """Closes them, the last started first."""
        for shared in reversed(list(self.started.values())):
            shared.close()
        self.started.clear()
