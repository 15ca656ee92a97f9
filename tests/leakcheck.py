"""Checks that repeating an operation leaves the process's resident memory flat."""

import gc
import os

PAGE = os.sysconf("SC_PAGE_SIZE")


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * PAGE


def growth(operation, repeats, warmup=200):
    """Resident growth over `repeats` calls, after a warm-up that fills caches and pools."""
    for _ in range(warmup):
        operation()
    gc.collect()
    before = resident_bytes()
    for _ in range(repeats):
        operation()
    gc.collect()
    return resident_bytes() - before
