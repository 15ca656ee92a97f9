"""A reparenting window manager that speaks ICCCM alone (twm: no EWMH at all): the root's
children are its frames, the clients inside them carry WM_STATE. Everything is checked against
what the X server says: the frames, WM_STATE, the root's stacking, the pixels."""

import pytest

import velvane
from velvane.geometry import Point, Size
from x11_desktop import reported_frame, wait_steady
from processes import wait_for

RED = (255, 0, 0)
pytestmark = pytest.mark.under("twm")


def test_clients_are_listed_in_the_stacking_order_with_their_frames(desktop, finder, clients, title):
    lower = clients.tk(f"{title} lower", "#ff0000", "300x200+100+100")
    upper = clients.tk(f"{title} upper", "#00ff00", "300x200+500+300")
    assert desktop.top_level(lower.id) != lower.id, "twm did not frame the window"
    titles = [t for t in finder.get_all_titles() if t.startswith(title)]
    expected = [desktop.window_name(w) for w in desktop.stacked_top_down(lower.id, upper.id)]
    assert titles == expected == [f"{title} upper", f"{title} lower"]
    window = finder.get_window_by_title(f"{title} lower")
    assert window.get_process_id() == lower.pid
    assert finder.get_window_by_process_id(upper.pid).get_title() == f"{title} upper"
    assert reported_frame(window) == desktop.frame(lower.id)


def test_move_and_resize_place_the_frame(desktop, finder, clients, title):
    client = clients.tk(title)
    window = finder.get_window_by_title(title)
    window.move(Point(333, 222))
    wait_for(lambda: desktop.frame(client.id)[:2] == (333, 222), "the frame at (333, 222)")
    window.resize(Size(420, 310))
    wait_for(lambda: desktop.frame(client.id) == (333, 222, 420, 310), "the frame's new size")
    assert reported_frame(window) == (333, 222, 420, 310)


def test_minimise_capture_restore_foreground_and_close(desktop, finder, clients, title):
    client = clients.tk(f"{title} red", "#ff0000", "300x200+100+100")
    cover = clients.tk(f"{title} cover", "#00ff00", "300x200+120+120")
    window = finder.get_window_by_title(f"{title} red")
    width, height = window.get_size().width, window.get_size().height

    def iconic():
        return desktop.wm_state(client.id) == "Iconic" and "IsUnMapped" in desktop.xwininfo(client.id)

    window.set_minimize(True)
    wait_for(iconic, "twm to iconify the window")
    assert f"{title} red" in finder.get_all_titles()
    image = window.get_screenshot()
    # The capture shows the window for its image and iconifies it again before it returns.
    assert iconic()
    assert image.shape == (height, width, 3)
    assert tuple(image[height - 20, width // 2]) == RED
    window.set_minimize(False)
    wait_for(lambda: desktop.is_shown(client.id), "the window shown again")
    window.to_foreground()
    wait_steady(lambda: desktop.stacked_top_down(client.id, cover.id) == [client.id, cover.id],
                "the window above its cover")
    window.close()
    wait_for(lambda: client.process.poll() is not None, "the application to quit")
    assert f"{title} red" not in velvane.get_finder().get_all_titles()
