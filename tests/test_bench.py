"""The desktop benchmark's harness: a tiny run on a private desktop, and its bookkeeping.

Timings are never asserted here; only that every answer matched the reference's.
"""

import json
import os
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(os.environ.get("VELVANE_BUILD_DIR", ROOT / "build"))
HARNESS = ROOT / "bench" / "desktop"
sys.path.insert(0, str(HARNESS))

import contenders  # noqa: E402
import needed  # noqa: E402
import measure  # noqa: E402
import report  # noqa: E402

MISSING = needed.reason_for(["Xvfb", "openbox", "cc", "pkg-config", "sway", "swaymsg", "foot", "grim",
                             "kwin_wayland", "Xwayland", "gnome-shell", "dbus-daemon", "gdbus"])


def needs_desktop(test):
    """The desktop benchmark runs Xvfb and openbox and builds its C programs; its Wayland rows
    run a headless sway with foot windows and grim, its KDE Plasma rows a headless KWin, its GNOME
    rows a headless GNOME Shell."""
    return pytest.mark.unavailable(MISSING)(test) if MISSING else test


@needs_desktop
def test_tiny_run_answers_as_the_reference(tmp_path):
    results = tmp_path / "results.json"
    done = subprocess.run(
        [sys.executable, str(HARNESS / "run.py"), "--windows", "5", "--title-bytes", "90",
         "--rounds", "1", "--quick", "--wayland-windows", "3", "--kwin-windows", "2",
         "--gnome-windows", "3", "--doc", "-", "--json", str(results),
         "--module-dir", str(BUILD)],
        capture_output=True, text=True, timeout=180)
    assert done.returncode == 0, done.stderr
    configs = json.loads(results.read_text())["configs"]
    assert [(c["windows"], c.get("title_bytes")) for c in configs] == [
        (5, 90), (4, None), (2, None), (4, None)]
    gnome = configs.pop()
    assert not gnome["unavailable"]
    assert {(r["operation"], r["name"]) for r in gnome["rows"] if r["status"] == "ok"} == {
        ("round trip", "one D-Bus call to the extension (Gio)"),
        ("windows", "gdbus call org.velvane.Windows.List"), ("windows", "velvane get_all_windows"),
        ("titles", "velvane get_all_titles"), ("find_title", "velvane get_window_by_title"),
        ("geometry", "velvane get_size"), ("capture 960x540", "velvane get_screenshot")}
    plasma = configs.pop()
    assert not plasma["unavailable"]
    assert {(r["operation"], r["name"]) for r in plasma["rows"] if r["status"] == "ok"} == {
        ("windows", "KWin script round (GLib D-Bus)"), ("windows", "velvane get_all_windows"),
        ("geometry", "one D-Bus call to KWin (GLib D-Bus Peer.Ping)"),
        ("titles", "velvane get_all_titles"), ("find_title", "velvane get_window_by_title"),
        ("each_title", "velvane get_title of each get_all_windows"),
        ("geometry", "velvane get_size"), ("title", "velvane get_title"),
        ("corners", "velvane get_points"), ("limits", "velvane get_min_size")}
    wayland = configs.pop()
    assert not wayland["unavailable"]
    assert {(r["operation"], r["name"]) for r in wayland["rows"] if r["status"] == "ok"} == {
        ("windows", "swaymsg -t get_tree"), ("windows", "velvane get_all_windows"),
        ("titles", "velvane get_all_titles"), ("find_title", "velvane get_window_by_title"),
        ("capture 1280x720", "grim -T <identifier>"),
        ("capture 1280x720", "velvane get_screenshot")}
    for config in configs:
        rows = config["rows"]
        assert not [r for r in rows if r["status"] == "mismatch"]
        others = [r for r in rows if "velvane" not in r["name"]]
        assert all(r["status"] == "ok" and r["median_ns"] > 0 for r in others)
        operations = {r["operation"] for r in rows if r["name"].startswith("reference")}
        assert operations >= {"titles", "find_title", "find_pid", "geometry",
                              "capture 1280x720", "capture 1920x1080"}


def test_wrong_answer_is_reported_not_timed():
    def check(answer):
        contenders.expect(answer == "right", "the titles differ from the reference's")

    row = contenders.Row("titles", "wrong", lambda: "wrong", check)
    series = measure.Series("titles", "wrong")
    measure.measure_round([row], [series], lambda operation: [1000], quick=True)
    assert (series.status, series.message) == ("mismatch", "the titles differ from the reference's")
    assert series.round_medians == []


def series_of(name, operation, medians, reference_medians, status="ok"):
    s = measure.Series(operation, name, status=status)
    s.round_medians, s.reference_medians = medians, reference_medians
    return s


@pytest.mark.parametrize(
    "series, key, verdict",
    [
        (series_of("velvane get_all_titles", "titles", [120, 130, 110], [100] * 3),
         ("titles", "velvane get_all_titles"), ("≤ 1.3× ref", "met (1.20×)")),
        (series_of("velvane get_all_titles", "titles", [140], [100]),
         ("titles", "velvane get_all_titles"), ("≤ 1.3× ref", "MISSED (1.40×)")),
        (series_of("velvane get_screenshot", "capture 1280x720", [149], [100]),
         ("capture 1280x720", "velvane get_screenshot"), ("≤ 1.5× ref", "met (1.49×)")),
        (series_of("velvane get_size", "geometry", [], [], status="unavailable"),
         ("geometry", "velvane get_size"), ("≤ 1.3× ref", "unavailable")),
    ],
    ids=["listing-met", "listing-missed", "capture-met", "unavailable"])
def test_targets_are_judged_on_same_round_ratios(series, key, verdict):
    assert report.evaluate({"windows": 50}, [series])[key] == verdict


def test_peer_target_compares_with_velvane_round_by_round():
    mine = series_of("velvane get_all_titles", "titles", [100, 200], [90, 90])
    peer = series_of("python-xlib + ewmh", "titles", [900, 1400], [90, 90])
    verdicts = report.evaluate({"windows": 200}, [mine, peer])
    assert verdicts[("titles", "python-xlib + ewmh")] == ("velvane ≥ 8× faster", "met (8.00×)")


def test_results_replace_only_their_block(tmp_path):
    page = tmp_path / "performance.md"
    page.write_text(f"# Performance\n\nintro\n\n{report.BEGIN}\nold\n{report.END}\n\nnotes\n")
    report.write_doc(page, "new table")
    assert page.read_text() == (f"# Performance\n\nintro\n\n{report.BEGIN}\nnew table\n"
                                f"{report.END}\n\nnotes\n")
