"""Runs workers on several Python threads for a while; any error, hang or wrong answer fails."""

import threading
import time


def run_together(workers, seconds, join_timeout=60.0):
    """Calls each worker in a loop on its own thread until `seconds` have passed.

    Returns how many rounds each worker finished; re-raises the first error a worker met and
    fails when a thread has not finished `join_timeout` seconds after the end (a deadlock).
    """
    end = time.monotonic() + seconds
    errors, rounds = [], [0] * len(workers)
    start = threading.Barrier(len(workers))

    def loop(index, worker):
        try:
            start.wait()
            while time.monotonic() < end and not errors:
                worker()
                rounds[index] += 1
        except BaseException as error:  # noqa: BLE001 - handed to the main thread
            errors.append(error)

    threads = [threading.Thread(target=loop, args=(i, w), daemon=True) for i, w in enumerate(workers)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(max(0.0, end - time.monotonic()) + join_timeout)
    stuck = [thread.name for thread in threads if thread.is_alive()]
    assert not stuck, f"threads still running long after the end: {stuck}"
    if errors:
        raise errors[0]
    return rounds
