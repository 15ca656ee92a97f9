"""The benchmark's table, the issue's targets beside it, and the versions it ran with."""

import os
import platform
import subprocess
import sys

BEGIN = "<!-- results begin: written by bench/desktop/run.py -->"
END = "<!-- results end -->"

OPERATIONS = {
    "windows": "all windows",
    "titles": "all titles",
    "find_title": "find by title (last window)",
    "find_pid": "find by process id (last window)",
    "geometry": "one window's geometry",
    "process": "whole process",
}
LISTING_LIMIT, CAPTURE_LIMIT, PROCESS_LIMIT = 1.3, 1.5, 1.2
PEER = "python-xlib + ewmh"
PEER_IMAGE = "python-xlib get_image + numpy"


def operation_label(operation):
    if operation.startswith("capture "):
        return "screenshot " + operation.split()[1].replace("x", "×")
    return OPERATIONS.get(operation, operation)


def duration(ns):
    if ns is None:
        return "—"
    if ns >= 10_000_000:
        return f"{ns / 1e6:.0f} ms"
    if ns >= 1_000_000:
        return f"{ns / 1e6:.2f} ms"
    return f"{ns / 1e3:.0f} µs"


def factor(value):
    return "—" if value is None else f"{value:.2f}×"


def evaluate(config, series):
    """(operation, implementation) -> (target text, result) for the issue's targets."""
    by_key = {(s.operation, s.name): s for s in series}
    verdicts = {}

    def judge(key, text, value, good):
        s = by_key.get(key)
        if s is None:
            return
        if s.status != "ok" or value is None:
            verdicts[key] = (text, s.status if s.status != "ok" else "—")
        else:
            verdicts[key] = (text, f"{'met' if good(value) else 'MISSED'} ({value:.2f}×)")

    for s in series:
        if not s.name.startswith("velvane") and "import velvane" not in s.name:
            continue
        if s.operation.startswith("capture"):
            judge((s.operation, s.name), f"≤ {CAPTURE_LIMIT}× ref", s.ratio,
                  lambda v: v <= CAPTURE_LIMIT)
        elif s.operation == "process":
            judge((s.operation, s.name), f"≤ {PROCESS_LIMIT}× bare start", s.ratio,
                  lambda v: v <= PROCESS_LIMIT)
        else:
            judge((s.operation, s.name), f"≤ {LISTING_LIMIT}× ref", s.ratio,
                  lambda v: v <= LISTING_LIMIT)
    if config["windows"] >= 200:
        velvane_names = {"titles": "velvane get_all_titles",
                         "find_title": "velvane get_window_by_title",
                         "find_pid": "velvane get_window_by_process_id"}
        for operation, name in velvane_names.items():
            peer, mine = by_key.get((operation, PEER)), by_key.get((operation, name))
            if peer and mine and mine.status == "ok" and peer.status == "ok":
                judge((operation, PEER), "velvane ≥ 8× faster", mine.speedup_over(peer),
                      lambda v: v >= 8)
        peer = by_key.get(("capture 1280x720", PEER_IMAGE))
        mine = by_key.get(("capture 1280x720", "velvane get_screenshot"))
        if peer and mine and mine.status == "ok" and peer.status == "ok":
            judge(("capture 1280x720", PEER_IMAGE), "velvane ≥ 4× faster",
                  mine.speedup_over(peer), lambda v: v >= 4)
    return verdicts


def table(config, series):
    verdicts = evaluate(config, series)
    lines = [f"### {config['windows']} windows, titles of {config['title_bytes']} bytes",
             "",
             "| Operation | Implementation | Median | Min | × reference | Target | Result |",
             "|---|---|---:|---:|---:|---|---|"]
    for s in series:
        target, result = verdicts.get((s.operation, s.name), ("", ""))
        if s.status == "unavailable":
            cells = ["unavailable", "", "", target, s.message]
        elif s.status == "mismatch":
            cells = ["—", "—", "—", target, f"ANSWER MISMATCH: {s.message}"]
        else:
            cells = [duration(s.median), duration(s.minimum), factor(s.ratio), target, result]
        lines.append("| " + " | ".join([operation_label(s.operation), s.name, *cells]) + " |")
    return "\n".join(lines)


def memory_table(memory):
    lines = ["| Loop | Calls | Resident before | After | Growth | Target | Result |",
             "|---|---:|---:|---:|---:|---|---|"]
    for name, (calls, before, after, limit) in memory.items():
        growth = after - before
        result = "met" if growth <= limit else "MISSED"
        lines.append(f"| {name} | {calls} | {before / 2**20:.1f} MiB | {after / 2**20:.1f} MiB | "
                     f"{growth / 2**20:+.2f} MiB | ≤ {limit / 2**20:.1f} MiB | {result} |")
    return "\n".join(lines)


def package_version(package):
    done = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package],
                          capture_output=True, text=True)
    return done.stdout.strip() or "not installed"


def first_line(command):
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=10)
    except OSError:
        return "not found"
    text = (done.stdout or done.stderr).strip().splitlines()
    return text[0] if text else "unknown"


def cpu_model():
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.machine()


def versions(plan):
    import numpy
    return {
        "CPU": f"{cpu_model()}, {os.cpu_count()} logical cores; "
               + (f"server and window manager on core {plan[0]}, benchmark on core {plan[1]}"
                  if plan else "one core: nothing pinned"),
        "kernel": f"{platform.system()} {platform.release()}",
        "Xvfb": package_version("xvfb"),
        "openbox": package_version("openbox"),
        "Python": sys.version.split()[0],
        "numpy": numpy.__version__,
        "pybind11": package_version("pybind11-dev"),
        "libxcb": package_version("libxcb1"),
        "python-xlib": package_version("python3-xlib"),
        "ewmh": package_version("python3-ewmh"),
        "xcffib": package_version("python3-xcffib"),
        "wmctrl": package_version("wmctrl"),
        "xdotool": package_version("xdotool"),
        "C compiler": first_line(["cc", "--version"]),
        "velvane": first_line(["git", "-C", os.path.dirname(__file__), "log", "-1",
                               "--format=%h %s"]),
    }


def results_text(command, versions_found, tables, memory):
    parts = [f"Command: `{command}`", "", "| Component | Version |", "|---|---|"]
    parts += [f"| {k} | {v} |" for k, v in versions_found.items()]
    parts += ["", *("\n\n".join(tables).splitlines())]
    if memory:
        parts += ["", "### Memory (velvane)", "", memory_table(memory)]
    return "\n".join(parts)


def write_doc(path, text):
    """Replaces the results between the markers, keeping the hand-written parts around them."""
    old = path.read_text() if path.exists() else "# Performance\n"
    block = f"{BEGIN}\n{text}\n{END}"
    if BEGIN in old and END in old:
        head, rest = old.split(BEGIN, 1)
        new = head + block + rest.split(END, 1)[1]
    else:
        new = old.rstrip("\n") + "\n\n" + block + "\n"
    path.write_text(new)
