"""velvane's desktop benchmark: velvane, an xcb reference and the usual peers on a private X server.

    tools/devenv python3.14 bench/desktop/run.py [--windows N ...] [--rounds R] [--quick]

See docs/performance.md for what it measures and how to read the table.
"""

import argparse
import json
import os
import pathlib
import shlex
import sys
import tempfile
import time

import numpy as np

import contenders
import gnome
import measure
import plasma
import programs
import report
import session
import wayland

ROOT = pathlib.Path(__file__).resolve().parents[2]
REFERENCE = "reference: C over xcb, pipelined"
SERIAL = "C over xcb, one request at a time"
FRESH_SEGMENT = "C over xcb, a new MIT-SHM segment per capture"
CLIENT_GEOMETRY = "C over xcb, the window's own answers only"


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--windows", type=int, nargs="+", default=[50, 200],
                        help="numbers of titled windows to open, one desktop each")
    parser.add_argument("--title-bytes", type=int, nargs="+", choices=(27, 90),
                        default=[27, 90], help="title lengths in UTF-8 bytes")
    parser.add_argument("--wayland-windows", type=int, default=20,
                        help="foot windows on the headless sway of the Wayland rows; 0 for none")
    parser.add_argument("--kwin-windows", type=int, default=20,
                        help="foot windows on the headless KWin of the KDE Plasma rows; 0 for none")
    parser.add_argument("--gnome-windows", type=int, default=20,
                        help="foot windows on the headless GNOME Shell of the GNOME rows; 0 for none")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--quick", action="store_true",
                        help="few repetitions and no memory loops: checks the harness")
    parser.add_argument("--module-dir", type=pathlib.Path,
                        default=pathlib.Path(os.environ.get("VELVANE_BUILD_DIR",
                                                            ROOT / "build-bench")),
                        help="the build directory holding the velvane module")
    parser.add_argument("--build-dir", type=pathlib.Path, default=None,
                        help="where the C programs are built (default MODULE_DIR/desktop)")
    parser.add_argument("--doc", default=str(ROOT / "docs" / "performance.md"),
                        help="the page the results go into; '-' for none")
    parser.add_argument("--json", type=pathlib.Path, help="also write the results as JSON here")
    parser.add_argument("--memory-captures", type=int, default=10_000)
    parser.add_argument("--memory-listings", type=int, default=100_000)
    return parser.parse_args(argv)


def check_pattern(image, inset, window_size):
    """The inside of a patterned window, as our client drew it."""
    (x0, y0), (w, h) = inset, window_size
    inside = image[y0:y0 + h, x0:x0 + w]
    x = np.arange(w, dtype=np.int64)[None, :]
    y = np.arange(h, dtype=np.int64)[:, None]
    drawn = (np.array_equal(inside[..., 0], np.broadcast_to(x & 255, (h, w)))
             and np.array_equal(inside[..., 1], np.broadcast_to(y & 255, (h, w)))
             and np.array_equal(inside[..., 2], ((x + y) >> 2) & 255))
    contenders.expect(drawn, "the reference's capture lacks the pattern")


def expected_from(reference, windows, geometry_window):
    """The reference's answers, checked against what our clients opened."""
    ids = [window for window, _ in reference.listed]
    titles = [title for _, title in reference.listed]
    contenders.expect(sorted(titles) == sorted(windows.titles), "the reference lists other titles")
    contenders.expect(ids[-1] == windows.target_window,
                      "the searched window is not the last one listed")
    contenders.expect(reference.found_title == windows.target_window,
                      "reference: wrong title match")
    contenders.expect(reference.found_pid == windows.target_window, "reference: wrong pid match")
    images = {}
    for size, (window, title) in windows.images.items():
        width, height, path, inset_x, inset_y = reference.images[window]
        image = np.fromfile(path, np.uint8).reshape(height, width, 3)
        check_pattern(image, (inset_x, inset_y), size)
        images[size] = (window, title, image)
    return contenders.Expected(titles, ids, windows.target_title, windows.target_window,
                               windows.target_pid, geometry_window, reference.rect, images)


def same_answers(answers, expected):
    contenders.expect([t for _, t in answers.listed] == expected.titles,
                      "the listing changed between rounds")
    contenders.expect(answers.rect == expected.rect, "the geometry changed between rounds")
    for window, _, image in expected.images.values():
        width, height, path, _, _ = answers.images[window]
        again = np.fromfile(path, np.uint8).reshape(height, width, 3)
        contenders.expect(np.array_equal(again, image), "the reference's capture changed")


def settled_answers(reference, timeout=20.0):
    """The reference's answers once two in a row agree: openbox paints frames and moves the
    focus (which recolours a title bar) a little after it has framed the last window."""
    deadline = time.monotonic() + timeout
    previous = reference.answers()
    while True:
        answers = reference.answers()
        if answers.listed == previous.listed and all(
                np.array_equal(np.fromfile(answers.images[w][2], np.uint8), image)
                for w, image in captures_of(previous).items()):
            return answers
        if time.monotonic() > deadline:
            raise RuntimeError("the desktop did not settle")
        previous = answers


def captures_of(answers):
    return {window: np.fromfile(path, np.uint8)
            for window, (_, _, path, _, _) in answers.images.items()}


def reference_names(windows):
    """The reference's name of each operation the rows are compared on."""
    names = {op: op for op in ("windows", "titles", "find_title", "find_pid", "geometry")}
    for (w, h), (window, _) in windows.images.items():
        names[f"capture {w}x{h}"] = f"capture_{window}"
    return names


def time_reference_rows(reference, names, reps, series):
    """The reference's own rows for one round, and the two variants shown beside it."""
    variants = [(op, name, REFERENCE, None) for op, name in names.items()]
    variants.append(("titles", "titles_serial", SERIAL, "titles"))
    variants.append(("geometry", "geometry_client", CLIENT_GEOMETRY, "geometry"))
    variants += [(op, name.replace("capture_", "capture_fresh_"), FRESH_SEGMENT, op)
                 for op, name in names.items() if op.startswith("capture")]
    medians = {}
    for operation, name, label, compared_with in variants:
        times = reference.time(name, reps)
        if compared_with is None:
            medians[operation] = measure.statistics.median(times)
        key = (operation, label)
        if key not in series:
            series[key] = measure.Series(operation, label)
        series[key].add(times, medians[compared_with or operation])


ORDER = ["windows", "titles", "find_title", "find_pid", "geometry", "capture 1280x720",
         "capture 1920x1080", "process"]


def run_desktop(args, built, count, title_bytes, workdir, with_memory):
    title_of = session.short_title if title_bytes == 27 else session.long_title
    reps = measure.reps_for("fast", args.quick)
    with session.Desktop(built, workdir) as desktop:
        os.environ["DISPLAY"] = desktop.env["DISPLAY"]
        windows = desktop.open_windows(count, title_of)
        geometry_window = windows.images[(1280, 720)][0]
        image_ids = [window for window, _ in windows.images.values()]
        with programs.Reference(built["reference"], desktop.env, windows.target_title,
                                windows.target_pid, geometry_window, workdir,
                                image_ids) as reference:
            first = settled_answers(reference)
            expected = expected_from(first, windows, geometry_window)
            rows = contenders.velvane_rows(args.module_dir, expected)
            velvane_unavailable = rows[0].unavailable
            rows += contenders.xlib_rows(desktop.env["DISPLAY"], expected)
            rows += contenders.xcffib_rows(desktop.env["DISPLAY"], expected)
            rows += contenders.tool_rows(desktop.env, expected)
            rows += contenders.process_rows(desktop.env, args.module_dir, velvane_unavailable)
            series = [measure.Series(r.operation, r.name, r.kind,
                                     "unavailable" if r.unavailable else "ok", r.unavailable)
                      for r in rows]
            names = reference_names(windows)
            reference_series = {}
            for number in range(args.rounds):
                same_answers(first if number == 0 else reference.answers(), expected)
                time_reference_rows(reference, names, reps, reference_series)
                measure.measure_round(rows, series,
                                      lambda op: reference.time(names[op], reps), args.quick)
        memory = {}
        if with_memory and not velvane_unavailable:
            memory = memory_loops(args, rows, expected)
        for row in rows:
            row.info.get("close", lambda: None)()
        rows.clear()
    series = list(reference_series.values()) + series
    series.sort(key=lambda s: ORDER.index(s.operation))
    return series, memory


def memory_loops(args, rows, expected):
    by_name = {(r.operation, r.name): r for r in rows}
    capture = by_name[("capture 1280x720", "velvane get_screenshot")].run
    listing = by_name[("titles", "velvane get_all_titles")].run
    # One image as the server holds it (four bytes a pixel), and 1 MiB.
    limit = 1280 * 720 * 4 + 2**20
    start, after_captures = measure.memory_growth(capture, args.memory_captures)
    _, after_listings = measure.memory_growth(listing, args.memory_listings)
    return {"get_screenshot 1280×720": (args.memory_captures, start, after_captures, limit),
            "get_all_titles": (args.memory_listings, start, after_listings, limit)}


def rows_of(series):
    return [{"operation": s.operation, "name": s.name, "status": s.status, "message": s.message,
             "median_ns": s.median, "min_ns": s.minimum, "ratio": s.ratio} for s in series]


def main(argv=None):
    args = parse_args(argv)
    plan = session.cpu_plan()
    if plan:
        os.sched_setaffinity(0, {plan[1]})
    built = programs.build(args.build_dir or args.module_dir / "desktop")
    tables, memory, results = [], {}, []
    with tempfile.TemporaryDirectory(prefix="velvane-bench-") as scratch:
        for count in args.windows:
            for title_bytes in args.title_bytes:
                config = {"windows": count, "title_bytes": title_bytes}
                workdir = pathlib.Path(scratch) / f"{count}-{title_bytes}"
                workdir.mkdir()
                with_memory = not args.quick and not memory
                series, found = run_desktop(args, built, count, title_bytes, workdir, with_memory)
                memory.update(found)
                tables.append(report.table(config, series))
                print(tables[-1] + "\n", flush=True)
                results.append({**config, "rows": rows_of(series)})
        if args.wayland_windows:
            workdir = pathlib.Path(scratch) / "wayland"
            workdir.mkdir()
            series, reason = wayland.run(args, args.wayland_windows, workdir)
            tables.append(wayland.table(args.wayland_windows, series, reason))
            print(tables[-1] + "\n", flush=True)
            results.append({"wayland": True, "windows": args.wayland_windows + 1,
                            "unavailable": reason, "rows": rows_of(series)})
        if args.kwin_windows:
            workdir = pathlib.Path(scratch) / "kwin"
            workdir.mkdir()
            series, reason = plasma.run(args, args.kwin_windows, workdir)
            tables.append(plasma.table(args.kwin_windows, series, reason))
            print(tables[-1] + "\n", flush=True)
            results.append({"kwin": True, "windows": args.kwin_windows,
                            "unavailable": reason, "rows": rows_of(series)})
        if args.gnome_windows:
            workdir = pathlib.Path(scratch) / "gnome"
            workdir.mkdir()
            series, reason = gnome.run(args, args.gnome_windows, workdir)
            tables.append(gnome.table(args.gnome_windows, series, reason))
            print(tables[-1] + "\n", flush=True)
            results.append({"gnome": True, "windows": args.gnome_windows + 1,
                            "unavailable": reason, "rows": rows_of(series)})
    command = "tools/devenv python3.14 bench/desktop/run.py " + shlex.join(argv or sys.argv[1:])
    text = report.results_text(command.strip(), report.versions(plan), tables, memory)
    if memory:
        print(report.memory_table(memory))
    if args.doc != "-":
        report.write_doc(pathlib.Path(args.doc), text)
    if args.json:
        args.json.write_text(json.dumps({"configs": results}, indent=1))
    mismatches = [r for c in results for r in c["rows"] if r["status"] == "mismatch"]
    for row in mismatches:
        print(f"answer mismatch: {row['name']} ({row['operation']}): {row['message']}",
              file=sys.stderr)
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
