"""Clients that set absurd properties: huge and broken titles, negative and wrong-typed size
hints, forged process ids, and a window manager's lists naming windows that do not exist."""

import os

import pytest

from velvane.exceptions import WindowDoesNotFoundException, WindowDoesNotValidException
from velvane.geometry import Size
from processes import wait_for
from x11_reliability import XClient, finder_on, found, listed

LARGEST = 2**31 - 1
MEGABYTE = 1 << 20


@pytest.mark.parametrize(
    ("name", "type_name", "value", "expected_start"),
    [
        ("_NET_WM_NAME", "UTF8_STRING", "✓".encode() * (MEGABYTE // 3), "✓✓✓"),
        ("_NET_WM_NAME", "UTF8_STRING", b"\xff\xc3" * (MEGABYTE // 2), "\ufffd\ufffd"),
        ("WM_NAME", "STRING", b"\xe9" * MEGABYTE, "éé"),
        ("WM_NAME", "COMPOUND_TEXT", b"\x1b%G" + b"\xe2\x9c" * (MEGABYTE // 2), "\ufffd"),
        ("WM_NAME", "COMPOUND_TEXT", b"\x1b$(B" + b"\x30\x30" * (MEGABYTE // 2), "\ufffd"),
    ],
    ids=["megabyte-utf8", "megabyte-broken-utf8", "megabyte-latin1", "megabyte-cut-utf8-segment",
         "megabyte-other-charset"],
)
def test_megabyte_titles_decode_to_valid_text(client, finder, name, type_name, value,
                                              expected_start):
    window = client.window("absurd-title")
    listed(finder, "absurd-title")
    found = finder.get_window_by_title("absurd-title")
    if name == "WM_NAME":
        client.delete(window, "_NET_WM_NAME")
    client.set(window, name, type_name, 8, value)
    title = found.get_title()
    assert title.startswith(expected_start)
    title.encode("utf-8")
    assert 0 < len(title) <= MEGABYTE
    assert found.is_valid()
    client.destroy(window)


SIZE_HINTS = [
    ("negative", "WM_SIZE_HINTS", 32, [16 | 32, 0, 0, 0, 0, -50, -60, -1, -2**31] + [0] * 9,
     (1, 1), (LARGEST, LARGEST)),
    ("largest", "WM_SIZE_HINTS", 32, [16 | 32, 0, 0, 0, 0, LARGEST, LARGEST, LARGEST, LARGEST]
     + [0] * 9, (LARGEST, LARGEST), (LARGEST, LARGEST)),
    ("too-short", "WM_SIZE_HINTS", 32, [16 | 32, 0, 0, 0, 0, 100], (1, 1), (LARGEST, LARGEST)),
    ("wrong-type", "CARDINAL", 32, [16 | 32, 0, 0, 0, 0, 100, 100, 200, 200] + [0] * 9,
     (1, 1), (LARGEST, LARGEST)),
    ("wrong-format", "WM_SIZE_HINTS", 16, [16 | 32, 0, 0, 0, 0, 100, 100, 200, 200] + [0] * 9,
     (1, 1), (LARGEST, LARGEST)),
]


@pytest.mark.parametrize(("type_name", "format", "items", "minimum", "maximum"),
                         [case[1:] for case in SIZE_HINTS], ids=[case[0] for case in SIZE_HINTS])
def test_absurd_size_hints_give_the_defaults_or_the_clamped_value(bare_desktop, type_name, format,
                                                                   items, minimum, maximum):
    # No window manager: it would refuse to map a window with a minimum beyond the screen.
    finder = finder_on(bare_desktop)
    with XClient(bare_desktop.display) as client:
        window = client.window("hinted", mapped=False)
        masked = [item & 0xFFFFFFFF for item in items] if format == 32 else [
            item & 0xFFFF for item in items]
        client.set(window, "WM_NORMAL_HINTS", type_name, format, masked)
        window.map()
        client.display.sync()
        hinted = found(finder, "hinted")
        assert hinted.get_min_size() == Size(*minimum)
        assert hinted.get_max_size() == Size(*maximum)


def test_forged_process_id_is_not_believed_and_absurd_ones_do_no_harm(client, finder):
    window = client.window("forged-pid")
    listed(finder, "forged-pid")
    found = finder.get_window_by_title("forged-pid")
    for value, type_name in [([2**32 - 1], "CARDINAL"), ([1, 2, 3], "STRING"), ([], "CARDINAL")]:
        client.set(window, "_NET_WM_PID", type_name, 32, value)
        assert found.get_process_id() == os.getpid()
    client.destroy(window)


@pytest.mark.parametrize("property_name", ["_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"])
def test_window_manager_list_naming_windows_that_do_not_exist(bare_desktop, property_name):
    """A window manager of the test's making lists a real window among ids that name nothing."""
    finder = finder_on(bare_desktop)
    with XClient(bare_desktop.display) as client:
        check = client.window("check", geometry=(0, 0, 1, 1), mapped=False)
        real = client.window("real")
        missing = [0x7FFFFF0, 0, 0xFFFFFFFF & 0x1FFFFFFF]
        client.set(check, "_NET_SUPPORTING_WM_CHECK", "WINDOW", 32, [check.id])
        client.set(client.root, "_NET_SUPPORTING_WM_CHECK", "WINDOW", 32, [check.id])
        # Stacking lists go bottom to top; either way the real window is listed first.
        ids = missing + [real.id] if property_name.endswith("STACKING") else [real.id] + missing
        client.set(client.root, property_name, "WINDOW", 32, ids)
        try:
            windows = finder.get_all_windows()
            assert [window.is_valid() for window in windows] == [True, False, False, False]
            assert windows[0].get_title() == "real"
            for ghost in windows[1:]:
                with pytest.raises(WindowDoesNotValidException):
                    ghost.get_title()
                with pytest.raises(WindowDoesNotValidException):
                    ghost.get_screenshot()
            assert finder.get_window_by_title("real").get_title() == "real"
            # Past the real window, each query reaches an id that names nothing.
            with pytest.raises(WindowDoesNotValidException):
                finder.get_all_titles()
            with pytest.raises((WindowDoesNotValidException, WindowDoesNotFoundException)):
                finder.get_window_by_title("no such title")
        finally:
            for name in ("_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING",
                         "_NET_CLIENT_LIST"):
                client.delete(client.root, name)
        assert "real" in finder.get_all_titles()


def test_stale_window_manager_check_falls_back_to_the_root_children(bare_desktop):
    finder = finder_on(bare_desktop)
    with XClient(bare_desktop.display) as client:
        client.window("plain-listed")
        impostor = client.window("impostor", geometry=(0, 0, 1, 1), mapped=False)
        # The root names a window that does not name itself: no window manager runs.
        client.set(client.root, "_NET_SUPPORTING_WM_CHECK", "WINDOW", 32, [impostor.id])
        client.set(client.root, "_NET_CLIENT_LIST", "WINDOW", 32, [0x7FFFFF0])
        try:
            assert "plain-listed" in finder.get_all_titles()
        finally:
            client.delete(client.root, "_NET_SUPPORTING_WM_CHECK")
            client.delete(client.root, "_NET_CLIENT_LIST")


def test_frame_extents_forged_by_the_client_leave_the_outer_rectangle_as_it_is(openbox, client,
                                                                                finder):
    window = client.window("forged-extents")
    forged = found(finder, "forged-extents")
    wait_for(lambda: openbox.frame_extents(window.id) != (0, 0, 0, 0), "openbox's frame extents")

    def outer(window_object):
        points = window_object.get_points()
        corners = [(p.x, p.y) for p in (points.left_top, points.right_top, points.right_bottom,
                                        points.left_bottom)]
        return window_object.get_size(), corners, window_object.get_min_size()

    before = outer(forged)
    client.set(window, "_NET_FRAME_EXTENTS", "CARDINAL", 32, [1000, 1000, 1000, 1000])
    try:
        # The first window remembers its frame; the second finds it afresh.
        for window_object in (forged, finder.get_window_by_title("forged-extents")):
            assert outer(window_object) == before
            size = before[0]
            assert window_object.get_screenshot().shape == (size.height, size.width, 3)
    finally:
        client.destroy(window)
