"""Timing in the benchmark's own process: repetitions, per-round medians and ratios."""

import dataclasses
import gc
import os
import statistics
import time

from contenders import Mismatch

# Repetitions per round for each kind of row, full run and quick run.
REPS = {"fast": (30, 3), "slow": (10, 2), "process": (10, 2), "tool": (2, 1)}


def reps_for(kind, quick):
    return REPS[kind][1 if quick else 0]


def time_row(row, reps):
    """Sorted times in ns after one warm-up call; every answer is checked, outside the timing.

    A row whose check asks X about each answer (a window's title, say) keeps its answers and
    checks them after the last call: hundreds of round trips between two timed calls would
    leave the next one to start from cold caches, which the reference's tight loop never does.
    """
    row.info.get("prepare", lambda calls: None)(reps + 1)
    gc.collect()
    times, kept = [], []
    for rep in range(reps + 1):
        start = time.perf_counter_ns()
        answer = row.run()
        elapsed = time.perf_counter_ns() - start
        if row.check_after:
            kept.append(answer)
        else:
            row.check(answer)
        if rep:
            times.append(elapsed)
    for answer in kept:
        row.check(answer)
    return sorted(times)


@dataclasses.dataclass
class Series:
    """One row's timings over the rounds, with the reference of each round beside them."""

    operation: str
    name: str
    kind: str = ""
    status: str = "ok"  # ok, unavailable or mismatch
    message: str = ""
    round_medians: list = dataclasses.field(default_factory=list)
    reference_medians: list = dataclasses.field(default_factory=list)
    minimum: int = 0

    def add(self, times, reference_median):
        self.round_medians.append(statistics.median(times))
        self.reference_medians.append(reference_median)
        self.minimum = min(times) if not self.minimum else min(self.minimum, min(times))

    @property
    def median(self):
        return statistics.median(self.round_medians) if self.round_medians else None

    @property
    def ratio(self):
        """The median over rounds of this row's time over the reference's in the same round."""
        ratios = [m / r for m, r in zip(self.round_medians, self.reference_medians) if r]
        return statistics.median(ratios) if ratios else None

    def speedup_over(self, other):
        """How many times faster this row is than `other`, round by round, median."""
        pairs = zip(other.round_medians, self.round_medians)
        ratios = [o / m for o, m in pairs if m]
        return statistics.median(ratios) if ratios else None


def measure_round(rows, series, time_reference, quick):
    """Times every available row once (one round), each right after `time_reference(operation)`
    has timed the reference's work; whole processes go against the bare interpreter start."""
    bare_start = None
    for row, s in zip(rows, series):
        if s.status != "ok":
            continue
        reference = None if row.operation == "process" else time_reference(row.operation)
        try:
            times = time_row(row, reps_for(row.kind, quick))
        except Mismatch as error:
            s.status, s.message = "mismatch", str(error)
            continue
        if row.info.get("is_reference"):
            bare_start = times
        if row.operation == "process":
            reference = bare_start
        s.add(times, statistics.median(reference) if reference else None)


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def memory_growth(call, count, warmup=100):
    """The resident size before and after `count` calls, after a warm-up."""
    for _ in range(warmup):
        call()
    gc.collect()
    before = resident_bytes()
    for _ in range(count):
        call()
    gc.collect()
    return before, resident_bytes()
