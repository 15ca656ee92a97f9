"""What the benchmark times beside the reference: velvane's calls and the peers a user has.

Each row is a callable and a check of its answer against what the reference answered.
"""

import dataclasses
import importlib
import os
import struct
import subprocess
import sys

import numpy as np


class Mismatch(AssertionError):
    """An answer differs from the reference's."""


@dataclasses.dataclass
class Expected:
    """The reference's answers for one desktop, in velvane's terms."""

    titles: list  # top-most first
    window_ids: list  # top-most first
    target_title: str
    target_window: int
    target_pid: int
    geometry_window: int
    rect: tuple  # x, y, width, height of the geometry window, frame included
    images: dict  # (width, height) -> (window id, title, RGB array)


@dataclasses.dataclass
class Row:
    operation: str  # the reference timing it is compared with
    name: str
    run: object = None
    check: object = None
    kind: str = "fast"  # fast, slow or process: how many repetitions it gets
    check_after: bool = False  # the check talks to X: run it after the timed calls
    unavailable: str = ""
    info: dict = dataclasses.field(default_factory=dict)


def expect(condition, message):
    if not condition:
        raise Mismatch(message)


def check_titles(expected):
    def check(titles):
        expect(list(titles) == expected.titles, "the titles differ from the reference's")
    return check


def check_image(image, reference):
    expect(image.shape == reference.shape, f"image shape {image.shape} != {reference.shape}")
    expect(np.array_equal(image, reference), "image pixels differ from the reference's")


def velvane_rows(module_dir, expected):
    """velvane's rows, or each of them marked unavailable with the reason."""
    operations = [("titles", "velvane get_all_titles"),
                  ("find_title", "velvane get_window_by_title"),
                  ("find_pid", "velvane get_window_by_process_id"),
                  ("windows", "velvane get_all_windows"),
                  ("geometry", "velvane get_points"), ("geometry", "velvane get_size")]
    operations += [(f"capture {w}x{h}", name) for w, h in expected.images
                   for name in ("velvane get_screenshot",
                                "velvane get_screenshot, first of a new window object")]
    try:
        if str(module_dir) not in sys.path:
            sys.path.insert(0, str(module_dir))
        velvane = importlib.import_module("velvane")
        finder = velvane.get_finder()
        finder.get_all_titles()
    except Exception as error:  # whatever stops velvane, the other rows still run
        reason = f"{type(error).__name__}: {error}"
        return [Row(op, name, unavailable=reason) for op, name in operations]

    def check_found(window):
        expect(window.get_title() == expected.target_title, "found the wrong window (title)")
        expect(window.get_process_id() == expected.target_pid, "found the wrong window (pid)")

    def check_windows(windows):
        expect([w.get_title() for w in windows] == expected.titles, "the windows differ")

    x, y, width, height = expected.rect
    sized = finder.get_window_by_title(expected.titles[expected.window_ids.index(
        expected.geometry_window)])

    def check_points(points):
        corners = [(p.x, p.y) for p in (points.left_top, points.right_top, points.right_bottom,
                                        points.left_bottom)]
        want = [(x, y), (x + width, y), (x + width, y + height), (x, y + height)]
        expect(corners == want, f"corners {corners} != {want}")

    def check_size(size):
        expect((size.width, size.height) == (width, height), f"size {size} != {width}x{height}")

    rows = [Row("titles", operations[0][1], finder.get_all_titles, check_titles(expected)),
            Row("find_title", operations[1][1],
                lambda: finder.get_window_by_title(expected.target_title), check_found,
                check_after=True),
            Row("find_pid", operations[2][1],
                lambda: finder.get_window_by_process_id(expected.target_pid), check_found,
                check_after=True),
            Row("windows", operations[3][1], finder.get_all_windows, check_windows,
                check_after=True),
            Row("geometry", operations[4][1], sized.get_points, check_points),
            Row("geometry", operations[5][1], sized.get_size, check_size)]
    rows += binding_floor_rows(len(expected.titles))
    for (w, h), (_, title, reference) in expected.images.items():
        window = finder.get_window_by_title(title)
        check = lambda image, reference=reference: check_image(image, reference)
        rows.append(Row(f"capture {w}x{h}", "velvane get_screenshot", window.get_screenshot,
                        check))
        rows.append(first_capture_row(finder, title, f"capture {w}x{h}", check))
    return rows


def first_capture_row(finder, title, operation, check):
    """get_screenshot of a window object that has never been asked anything: what a capture
    costs before velvane knows the window's frame. The objects are found before each round,
    outside the timing, one for each call."""
    fresh = []

    def prepare(calls):
        fresh[:] = [finder.get_window_by_title(title) for _ in range(calls)]

    def capture():
        return fresh.pop().get_screenshot()

    return Row(operation, "velvane get_screenshot, first of a new window object", capture, check,
               info={"prepare": prepare})


def binding_floor_rows(count):
    """get_all_windows over as many in-memory windows, with no X at all: what making the
    Python objects costs alone. Needs the test build's velvane_doubles; left out without it."""
    try:
        doubles = importlib.import_module("velvane_doubles")
    except ImportError:
        return []
    finder = doubles.finder([doubles.window(title=str(i)) for i in range(count)])

    def listed():
        # The list dies here, inside the timing: a Python object still alive would be
        # handed back again rather than made, while velvane's rows make new ones each call.
        return len(finder.get_all_windows())

    def check(listed_count):
        expect(listed_count == count, f"{listed_count} windows, not {count}")

    return [Row("windows", "velvane bindings alone (in-memory windows, no X)", listed, check)]


def xlib_rows(display_name, expected):
    """python-xlib with ewmh: the loops a user would write, one round trip per question."""
    try:
        from ewmh import EWMH
        from Xlib import X
        from Xlib import display as xdisplay
    except ImportError as error:
        return [Row("titles", "python-xlib + ewmh", unavailable=str(error))]
    display = xdisplay.Display(display_name)
    ewmh = EWMH(_display=display)
    root = display.screen().root
    frame_extents = display.get_atom("_NET_FRAME_EXTENTS")

    def titles():
        return [ewmh.getWmName(w).decode() for w in reversed(ewmh.getClientListStacking())]

    def find_title():
        for window in reversed(ewmh.getClientListStacking()):
            if expected.target_title in ewmh.getWmName(window).decode():
                return window

    def find_pid():
        for window in reversed(ewmh.getClientListStacking()):
            if ewmh.getWmPid(window) == expected.target_pid:
                return window

    geometry_window = display.create_resource_object("window", expected.geometry_window)

    def geometry():
        g = geometry_window.get_geometry()
        origin = root.translate_coords(geometry_window, 0, 0)
        prop = geometry_window.get_full_property(frame_extents, X.AnyPropertyType)
        left, right, top, bottom = prop.value if prop else (0, 0, 0, 0)
        b = g.border_width
        return (origin.x - b - left, origin.y - b - top, g.width + 2 * b + left + right,
                g.height + 2 * b + top + bottom)

    def check_found(window):
        expect(window is not None and window.id == expected.target_window, "found the wrong window")

    def check_rect(rect):
        expect(rect == expected.rect, f"rect {rect} != {expected.rect}")

    rows = [Row("titles", "python-xlib + ewmh", titles, check_titles(expected), "slow",
                info={"close": display.close}),
            Row("find_title", "python-xlib + ewmh", find_title, check_found, "slow"),
            Row("find_pid", "python-xlib + ewmh", find_pid, check_found, "slow"),
            Row("geometry", "python-xlib", geometry, check_rect)]
    size = (1280, 720)
    if size in expected.images:
        window_id, _, reference = expected.images[size]
        rect = outer_rect_xlib(display, root, window_id, frame_extents)

        def capture():
            x, y, w, h = rect
            raw = root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
            return np.frombuffer(raw, np.uint8).reshape(h, w, 4)[:, :, 2::-1].copy()

        rows.append(Row(f"capture {size[0]}x{size[1]}", "python-xlib get_image + numpy",
                        capture, lambda image: check_image(image, reference), "slow"))
    return rows


def outer_rect_xlib(display, root, window_id, frame_extents):
    from Xlib import X
    window = display.create_resource_object("window", window_id)
    g = window.get_geometry()
    origin = root.translate_coords(window, 0, 0)
    left, right, top, bottom = window.get_full_property(frame_extents, X.AnyPropertyType).value
    b = g.border_width
    return (origin.x - b - left, origin.y - b - top, g.width + 2 * b + left + right,
            g.height + 2 * b + top + bottom)


def xcffib_rows(display_name, expected):
    """xcffib with every request of a batch sent before the replies are read."""
    try:
        import xcffib
        import xcffib.xproto as xproto
    except ImportError as error:
        return [Row("titles", "xcffib pipelined", unavailable=str(error))]
    connection = xcffib.connect(display=display_name)
    core = connection.core
    root = connection.get_setup().roots[0].root

    def atom(name):
        return core.InternAtom(False, len(name), name).reply().atom

    stacking, net_wm_name, extents = (atom("_NET_CLIENT_LIST_STACKING"), atom("_NET_WM_NAME"),
                                      atom("_NET_FRAME_EXTENTS"))
    anything = xproto.GetPropertyType.Any

    def listing():
        value = core.GetProperty(False, root, stacking, anything, 0, 65536).reply().value.buf()
        return list(reversed(struct.unpack(f"={len(value) // 4}I", value)))

    def titles_of(windows):
        cookies = [core.GetProperty(False, w, net_wm_name, anything, 0, 16384) for w in windows]
        return [c.reply().value.buf().decode() for c in cookies]

    def titles():
        return titles_of(listing())

    def find_title():
        windows = listing()
        for window, title in zip(windows, titles_of(windows)):
            if expected.target_title in title:
                return window

    def geometry():
        w = expected.geometry_window
        cookies = (core.GetGeometry(w), core.TranslateCoordinates(w, root, 0, 0),
                   core.GetProperty(False, w, extents, anything, 0, 4))
        g, origin, prop = (c.reply() for c in cookies)
        left, right, top, bottom = struct.unpack("=4I", prop.value.buf())
        b = g.border_width
        return (origin.dst_x - b - left, origin.dst_y - b - top, g.width + 2 * b + left + right,
                g.height + 2 * b + top + bottom)

    def check_found(window):
        expect(window == expected.target_window, "found the wrong window")

    def check_rect(rect):
        expect(rect == expected.rect, f"rect {rect} != {expected.rect}")

    return [Row("titles", "xcffib pipelined", titles, check_titles(expected),
                info={"close": connection.disconnect}),
            Row("find_title", "xcffib pipelined", find_title, check_found),
            Row("geometry", "xcffib pipelined", geometry, check_rect)]


def run_command(command, env):
    return subprocess.run(command, env=env, capture_output=True, text=True, check=True).stdout


def tool_rows(env, expected):
    """Command-line tools, each timed as a whole process."""

    def wmctrl():
        return run_command(["wmctrl", "-l"], env)

    def check_wmctrl(output):
        titles = [line.split(None, 3)[3] if len(line.split(None, 3)) == 4 else ""
                  for line in output.splitlines()]
        expect(sorted(titles) == sorted(expected.titles), "wmctrl -l lists other titles")

    def xdotool():
        return run_command(["xdotool", "search", "--name", expected.target_title], env)

    def check_xdotool(output):
        expect(output.split() == [str(expected.target_window)], f"xdotool found {output.split()}")

    return [Row("titles", "wmctrl -l (whole process)", wmctrl, check_wmctrl, "process"),
            Row("find_title", "xdotool search --name (whole process)", xdotool, check_xdotool,
                "tool")]


def process_rows(env, module_dir, velvane_unavailable):
    """Whole interpreter runs, against a bare interpreter start."""
    python = sys.executable
    velvane_env = {**env, "PYTHONPATH": str(module_dir)}
    script = "import velvane; velvane.get_finder().get_all_titles()"

    def bare():
        return run_command([python, "-c", "pass"], env)

    def with_velvane():
        return run_command([python, "-c", script], velvane_env)

    def wmctrl():
        return run_command(["wmctrl", "-l"], env)

    def ran(output):
        expect(isinstance(output, str), "the process did not run")

    rows = [Row("process", f"{os.path.basename(python)} -c pass", bare, ran, "process",
                info={"is_reference": True}),
            Row("process", f'{os.path.basename(python)} -c "import velvane; ...get_all_titles()"',
                with_velvane, ran, "process"),
            Row("process", "wmctrl -l", wmctrl, ran, "process")]
    if velvane_unavailable:
        rows[1] = Row("process", rows[1].name, unavailable=velvane_unavailable)
    return rows
