"""The window manager absent, killed and restarted under a live finder and its windows."""

import signal

import pytest
from Xlib import X

from x11_reliability import finder_on, found, listed
from velvane.geometry import Point, Size
from processes import wait_for
from x11_reliability import XClient


def exercise(window, title):
    """Every operation once; none may raise while the window exists."""
    assert window.get_title() == title
    assert window.is_valid() is True
    size = window.get_size()
    assert window.get_screenshot().shape == (size.height, size.width, 3)
    window.get_points(), window.get_min_size(), window.get_max_size(), window.get_process_id()
    window.move(Point(20, 30))
    window.resize(Size(220, 160))
    window.to_foreground()
    window.to_background()
    window.set_fullscreen(False)


def wait_framed(desktop, window, client_id):
    """Waits until openbox has framed the client and velvane reads the frame's size. openbox
    lists a window before it has finished sizing the frame around it, and a capture taken then
    has the size of a frame that grew after the size was read."""
    wait_for(lambda: desktop.frame_extents(client_id) != (0, 0, 0, 0), "openbox's frame")

    def size_is_the_frames():
        size = window.get_size()
        return (size.width, size.height) == desktop.frame(client_id)[2:]

    wait_for(size_is_the_frames, "the size of openbox's frame")


@pytest.mark.parametrize("how", [signal.SIGTERM, signal.SIGKILL], ids=["terminated", "killed"])
def test_window_manager_killed_and_restarted_under_a_live_finder(own_openbox, how):
    desktop = own_openbox
    finder = finder_on(desktop)
    with XClient(desktop.display) as client:
        survivor = client.window("survivor")
        window = found(finder, "survivor")
        wait_framed(desktop, window, survivor.id)
        exercise(window, "survivor")

        desktop.manager.send_signal(how)
        desktop.manager.wait(timeout=10)
        # Its frame goes with it once the server has seen its connection close; the plain-X11
        # listing finds the client on the root.
        wait_for(lambda: desktop.frame_extents(survivor.id) == (0, 0, 0, 0), "the frame gone")
        listed(finder, "survivor")
        exercise(finder.get_window_by_title("survivor"), "survivor")
        exercise(window, "survivor")

        desktop.processes.remove(desktop.manager)
        desktop.manager = desktop.spawn(["openbox"])
        wait_for(desktop.wm_ready, "openbox back")
        desktop.wait_managing()
        listed(finder, "survivor")
        # The new openbox frames it anew: its size is the new frame's, not the dead one's.
        wait_framed(desktop, window, survivor.id)
        exercise(window, "survivor")


def test_no_window_manager_from_the_start(bare_desktop):
    finder = finder_on(bare_desktop)
    with XClient(bare_desktop.display) as client:
        client.window("unmanaged")
        window = found(finder, "unmanaged")
        exercise(window, "unmanaged")
        window.set_minimize(True)
        window.close()


def test_a_window_manager_keeping_only_a_client_list_is_listed_as_x_stacks(bare_desktop):
    """A window manager of the test's making keeps only _NET_CLIENT_LIST, in the order the
    windows came, and does not frame them: the listing follows where X stacks the windows."""
    finder = finder_on(bare_desktop)
    with XClient(bare_desktop.display) as client:
        check = client.window("check", geometry=(0, 0, 1, 1), mapped=False)
        names = ["first", "second", "third"]
        windows = [client.window(name) for name in names]
        client.set(check, "_NET_SUPPORTING_WM_CHECK", "WINDOW", 32, [check.id])
        client.set(client.root, "_NET_SUPPORTING_WM_CHECK", "WINDOW", 32, [check.id])
        client.set(client.root, "_NET_SUPPORTED", "ATOM", 32, [client.atom("_NET_CLIENT_LIST")])
        client.set(client.root, "_NET_CLIENT_LIST", "WINDOW", 32, [w.id for w in windows])
        try:
            for raised in [0, 2, 1, 0]:
                windows[raised].configure(stack_mode=X.Above)
                client.display.sync()
                stacked = [w.id for w in reversed(client.root.query_tree().children)]
                real = [names[[w.id for w in windows].index(i)] for i in stacked
                        if i in [w.id for w in windows]]
                assert [t for t in finder.get_all_titles() if t in names] == real, names[raised]
        finally:
            for name in ("_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_CLIENT_LIST"):
                client.delete(client.root, name)
