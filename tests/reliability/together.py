"""Runs workers on several Python threads for a while; any error, hang or wrong answer fails."""

import threading
import time


def run_together(workers, seconds, until=lambda: True, what="every worker to finish a round",
                 bound=120.0, join_timeout=60.0):
    """Calls each worker in a loop on its own thread for at least `seconds`, and on until each
    has finished a round and `until()` holds: on a busy machine (2 cores, the sanitizers) what a
    test must meet can take far longer than on a quiet one.

    Returns how many rounds each worker finished; re-raises the first error a worker met, fails
    naming `what` when the goal is not met within `bound` seconds, and fails when a thread has
    not finished `join_timeout` seconds after the end (a deadlock).
    """
    start_time = time.monotonic()
    errors, rounds = [], [0] * len(workers)
    stop = threading.Event()
    start = threading.Barrier(len(workers) + 1)

    def loop(index, worker):
        try:
            start.wait()
            while not stop.is_set() and not errors:
                worker()
                rounds[index] += 1
        except BaseException as error:  # noqa: BLE001 - handed to the main thread
            errors.append(error)
            stop.set()

    def met():
        return time.monotonic() - start_time >= seconds and min(rounds) > 0 and until()

    threads = [threading.Thread(target=loop, args=(i, w), daemon=True) for i, w in enumerate(workers)]
    for thread in threads:
        thread.start()
    start.wait()
    start_time = time.monotonic()
    while not errors and not met() and time.monotonic() - start_time < bound:
        stop.wait(0.05)
    stop.set()
    for thread in threads:
        thread.join(join_timeout)
    stuck = [thread.name for thread in threads if thread.is_alive()]
    assert not stuck, f"threads still running long after the end: {stuck}"
    if errors:
        raise errors[0]
    assert met(), f"within {bound:.0f} s the threads never met their goal: {what} (rounds {rounds})"
    return rounds
