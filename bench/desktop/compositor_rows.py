"""What the compositors' rows (sway, KWin, GNOME Shell) share: the tools a run needs, a velvane
finder made in the compositor's session, timing rows against their peers, and the table."""

import importlib
import os
import shutil
import statistics
import sys

import measure
import report
from contenders import Mismatch


def missing_reason(tools):
    """"missing: a, b" for the tools not on PATH, or "" when all are there."""
    missing = [tool for tool in tools if shutil.which(tool) is None]
    return "missing: " + ", ".join(missing) if missing else ""


def velvane_finder(module_dir, desktop):
    """velvane from `module_dir`, its finder made with the environment `desktop.velvane_env()`
    sets (a name whose value is None is removed)."""
    if str(module_dir) not in sys.path:
        sys.path.insert(0, str(module_dir))
    velvane = importlib.import_module("velvane")
    for name, value in desktop.velvane_env().items():
        if value is None:
            os.environ.pop(name, None)
        else:
            os.environ[name] = value
    return velvane.get_finder()


def time_rounds(args, peer_of, rows, order, reps_kind="process"):
    """Each round times every row right after the peer `peer_of[row.operation]`; a peer's own
    row is the timing it gave for its own operation. The series come back in `order`."""
    peers = {peer.name: peer for peer in peer_of.values()}
    peer_series = {name: measure.Series(p.operation, p.name, p.kind) for name, p in peers.items()}
    series = [measure.Series(r.operation, r.name, r.kind) for r in rows]
    reps = measure.reps_for(reps_kind, args.quick)

    def time_peer(operation):
        peer = peer_of[operation]
        mine = peer_series[peer.name]
        if mine.status != "ok":
            return []
        try:
            times = measure.time_row(peer, reps)
        except Mismatch as error:
            mine.status, mine.message = "mismatch", str(error)
            return []
        if operation == peer.operation:
            mine.add(times, statistics.median(times))
        return times

    for _ in range(args.rounds):
        measure.measure_round(rows, series, time_peer, args.quick)
    everything = list(peer_series.values()) + series
    return sorted(everything, key=lambda s: order.index(s.operation))


def table(heading, against, series, reason, label=report.operation_label):
    """The rows' Markdown table under `heading`, the ratio column headed "× `against`"."""
    lines = [heading, ""]
    if reason:
        return "\n".join(lines + [f"Unavailable: {reason}"])
    lines += [f"| Operation | Implementation | Median | Min | × {against} | Result |",
              "|---|---|---:|---:|---:|---|"]
    for s in series:
        if s.status == "mismatch":
            cells = ["—", "—", "—", f"ANSWER MISMATCH: {s.message}"]
        else:
            cells = [report.duration(s.median), report.duration(s.minimum),
                     report.factor(s.ratio), ""]
        lines.append("| " + " | ".join([label(s.operation), s.name, *cells]) + " |")
    return "\n".join(lines)
