"""Listing, titles and process ids against what the window manager and the X tools report."""

import platform

import pytest

import velvane
from velvane.exceptions import WindowDoesNotFoundException, WindowDoesNotValidException
from x11_desktop import wait_steady


def test_os_is_the_kernel_and_x11(finder):
    assert finder.get_os() == platform.system() + "::X11"


def test_titles_follow_the_stacking_order_top_most_first(desktop, finder, clients, title):
    names = [f"{title}-{i}" for i in range(3)]
    for name in names:
        clients.tk(name)
    titles = finder.get_all_titles()
    ours = [t for t in titles if t.startswith(title)]
    assert ours == names[::-1]
    assert len(finder.get_all_windows()) == len(titles)
    if desktop.wm != "none":
        stacking = desktop.stacked_top_down(*desktop.client_list())
        assert titles == [desktop.window_name(window) for window in stacking]


# (which window, what is done to it), in turn; each restack ends where the last one left off.
RESTACKS = [(0, "to_foreground"), (2, "to_background"), (1, "to_foreground"),
            (0, "to_background"), (2, "to_foreground")]


@pytest.mark.needs("wm", "restacks")
def test_listing_follows_the_real_stacking_after_restacks(desktop, finder, clients, title):
    """Windows of different clients, restacked: the listing is the order X stacks their frames
    in, top-most first (fluxbox leaves _NET_CLIENT_LIST_STACKING as it was)."""
    names = [f"{title}-{n}" for n in range(3)]
    ids = [clients.program(["xmessage", "-title", name, name], name).id for name in names]
    expected = ids[::-1]
    for index, action in RESTACKS:
        getattr(finder.get_window_by_title(names[index]), action)()
        expected.remove(ids[index])
        expected.insert(0 if action == "to_foreground" else len(expected), ids[index])
        wait_steady(lambda: desktop.stacked_top_down(*ids) == expected,
                    f"{action} of {names[index]} in the real stacking")
        listed = [t for t in finder.get_all_titles() if t.startswith(title)]
        assert listed == [names[ids.index(window)] for window in expected], (index, action)
    stacking = desktop.stacked_top_down(*desktop.client_list())
    assert finder.get_all_titles() == [desktop.window_name(window) for window in stacking]


def test_the_first_match_in_list_order_wins(finder, clients, title):
    clients.tk(title + "-below")
    clients.tk(title + "-above")
    assert finder.get_window_by_title(title).get_title() == title + "-above"
    assert finder.get_window_by_title(title + "-below").get_title() == title + "-below"
    with pytest.raises(WindowDoesNotFoundException, match="^Window does not found$"):
        finder.get_window_by_title(title.upper())


def test_process_ids_are_the_spawned_processes(finder, clients, title):
    first = clients.tk(title + "-a")
    second = clients.tk(title + "-b")
    assert finder.get_window_by_process_id(first.pid).get_title() == title + "-a"
    assert finder.get_window_by_process_id(second.pid).get_title() == title + "-b"
    with pytest.raises(WindowDoesNotFoundException):
        finder.get_window_by_process_id(2**31 - 1)


def test_process_id_agrees_with_xdotool(desktop, finder, clients, title):
    xterm = clients.program(["xterm", "-T", title], title)
    assert finder.get_window_by_title(title).get_process_id() == xterm.pid
    if desktop.wm != "none":
        assert desktop.window_pid(xterm.id) == xterm.pid


def test_process_id_comes_from_the_server_not_the_property(finder, clients, title):
    bare = clients.bare("--wm-name", title.encode().hex(), "--pid", "4242")
    assert finder.get_window_by_title(title).get_process_id() == bare.pid
    assert finder.get_window_by_process_id(bare.pid).get_title() == title


def test_plain_server_falls_back_to_the_property(plain_finder, plain_clients, title):
    plain_clients.bare("--wm-name", title.encode().hex(), "--pid", "4242")
    assert plain_finder.get_window_by_title(title).get_process_id() == 4242
    plain_clients.bare("--wm-name", (title + "-nopid").encode().hex())
    assert plain_finder.get_window_by_title(title + "-nopid").get_process_id() == 0
    with pytest.raises(WindowDoesNotFoundException, match="^Window does not found$"):
        plain_finder.get_window_by_process_id(0)


def test_a_closed_window_is_invalid(desktop, finder, clients, title):
    tk = clients.tk(title)
    window = finder.get_window_by_title(title)
    assert window.is_valid() is True
    desktop.close_client(tk)
    clients.started.remove(tk)
    assert window.is_valid() is False
    for call in (window.get_title, window.get_size, window.get_points, window.get_screenshot,
                 window.get_process_id, window.to_foreground, window.close):
        with pytest.raises(WindowDoesNotValidException, match="^Window does not valid$"):
            call()
    with pytest.raises(WindowDoesNotValidException):
        window.move(velvane.geometry.Point(1, 1))


def test_windows_outlive_their_finder(finder, clients, title):
    clients.tk(title)
    window = finder.get_window_by_title(title)
    del finder
    assert window.get_title() == title


def test_no_display_is_a_runtime_error(monkeypatch):
    monkeypatch.delenv("DISPLAY", raising=False)
    with pytest.raises(RuntimeError, match="DISPLAY is not set"):
        velvane.get_finder()


def test_a_display_without_a_server_names_it(monkeypatch):
    monkeypatch.setenv("DISPLAY", ":4093")
    with pytest.raises(RuntimeError, match='":4093"'):
        velvane.get_finder()
