"""Waiting for what a test started, and stopping it: shared by the X11 and Wayland desktops."""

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
