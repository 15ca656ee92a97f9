"""Checks that repeating an operation leaves the process's resident memory and its open file
descriptors flat, and the operations that raise which those checks repeat."""

import gc
import os

PAGE = os.sysconf("SC_PAGE_SIZE")


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * PAGE


def open_descriptors():
    """The process's open file descriptors, each with what it names ("socket:[81]",
    "/memfd:name (deleted)")."""
    found = {}
    for name in os.listdir("/proc/self/fd"):
        try:
            found[int(name)] = os.readlink(f"/proc/self/fd/{name}")
        except FileNotFoundError:
            pass  # the listing's own descriptor, closed since
    return found


def leftovers(operation, repeats, warmup=200):
    """What `repeats` calls leave behind, after a warm-up that fills caches and pools: the growth
    of resident memory, and the descriptors open after them that were not before."""
    for _ in range(warmup):
        operation()
    gc.collect()
    before, opened = resident_bytes(), open_descriptors()
    for _ in range(repeats):
        operation()
    gc.collect()
    grown = resident_bytes() - before
    return grown, {fd: name for fd, name in open_descriptors().items() if opened.get(fd) != name}


def growth(operation, repeats, warmup=200):
    """Resident growth over `repeats` calls, after a warm-up that fills caches and pools."""
    return leftovers(operation, repeats, warmup)[0]


def raises(error, call):
    """An operation for the checks above: `call()`, which must raise `error` (each time)."""
    import pytest  # here: child programs of the suites (compositor_death.py) use this module too

    def operation():
        with pytest.raises(error):
            call()
    return operation
