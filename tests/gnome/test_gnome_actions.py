"""velvane's actions on GNOME Shell's windows through its extension, native Wayland and XWayland
alike, each checked against what the shell itself then says (the suite's probe extension) or
what the client's process does."""

import pytest

import velvane
from velvane.exceptions import WindowDoesNotValidException
from velvane.geometry import Point, Size
from processes import wait_for

KINDS = ["gtk", "xterm"]


def opened(clients, kind, title):
    client = getattr(clients, kind)(title)
    return client, velvane.get_finder().get_window_by_title(title)


def corner(window):
    point = window.get_points().left_top
    return point.x, point.y


@pytest.mark.parametrize("kind", KINDS)
def test_move_puts_the_frames_corner_there(on_gnome, gnome_clients, title, kind):
    _, window = opened(gnome_clients, kind, title)
    window.move(Point(120, 90))
    assert corner(window) == (120, 90)
    assert on_gnome.window(title)["frame"][:2] == [120, 90]


def test_resize_gives_the_frame_that_size(on_gnome, gnome_clients, title):
    _, window = opened(gnome_clients, "gtk", title)
    window.resize(Size(500, 380))
    assert (window.get_size().width, window.get_size().height) == (500, 380)
    assert on_gnome.window(title)["frame"][2:] == [500, 380]


def test_resize_of_xterm_lands_on_its_character_grid(on_gnome, gnome_clients, title):
    _, window = opened(gnome_clients, "xterm", title)
    window.resize(Size(600, 400))
    # xterm takes whole character cells (6x13 with its default font), never more than asked.
    width, height = on_gnome.window(title)["frame"][2:]
    assert (window.get_size().width, window.get_size().height) == (width, height)
    assert 600 - 6 < width <= 600 and 400 - 13 < height <= 400


@pytest.mark.parametrize("kind", KINDS)
def test_minimise_and_restore(on_gnome, gnome_clients, title, kind):
    _, window = opened(gnome_clients, kind, title)
    window.set_minimize(True)
    wait_for(lambda: on_gnome.window(title)["minimized"], f"the shell to minimise {title!r}")
    window.set_minimize(False)
    wait_for(lambda: not on_gnome.window(title)["minimized"], f"the shell to restore {title!r}")


@pytest.mark.parametrize("kind", KINDS)
def test_maximise_and_restore(on_gnome, gnome_clients, title, kind):
    _, window = opened(gnome_clients, kind, title)
    # A size of its own first: a new GTK window that was never given one has no size to go
    # back to, and keeps the maximised one.
    window.resize(Size(360, 300))
    size = on_gnome.window(title)["frame"][2:]
    window.set_fullscreen(True)
    wait_for(lambda: on_gnome.window(title)["maximized"], f"the shell to maximise {title!r}")

    # Maximised is the whole width of the monitor, drawn so by the client (without shadows).
    def drawn_maximised():
        shown = on_gnome.window(title)
        return shown["frame"][2] == 1280 and shown["buffer"] == shown["frame"]

    wait_for(drawn_maximised, f"{title!r} to fill the monitor")
    window.set_fullscreen(False)
    wait_for(lambda: not on_gnome.window(title)["maximized"], f"the shell to restore {title!r}")
    # NOTE: GNOME Shell 50 puts a restored Wayland window back at its size but now and then at
    # 0,0 rather than where it was, so only the size is the restored one for sure.
    wait_for(lambda: on_gnome.window(title)["frame"][2:] == size,
             f"{title!r} to take its old size {size} (it has {on_gnome.window(title)['frame']})")


@pytest.mark.parametrize("kind", KINDS)
def test_foreground_and_background(on_gnome, gnome_clients, title, kind):
    _, window = opened(gnome_clients, kind, title)
    gnome_clients.gtk(f"{title}-other")
    on_gnome.raise_window(f"{title}-other")
    window.to_foreground()
    wait_for(lambda: on_gnome.window(title)["focused"], f"the shell to focus {title!r}")
    assert on_gnome.windows()[0]["title"] == title
    window.to_background()
    wait_for(lambda: on_gnome.windows()[-1]["title"] == title, f"the shell to lower {title!r}")


@pytest.mark.parametrize("kind", KINDS)
def test_close_ends_the_client_and_the_window_is_invalid(on_gnome, gnome_clients, title, kind):
    client, window = opened(gnome_clients, kind, title)
    window.close()
    wait_for(lambda: client.process.poll() is not None, f"{title!r}'s client to exit")
    wait_for(lambda: on_gnome.window(title) is None, f"the shell to forget {title!r}")
    assert not window.is_valid()
    with pytest.raises(WindowDoesNotValidException, match="Window does not valid"):
        window.get_size()
    with pytest.raises(WindowDoesNotValidException, match="Window does not valid"):
        window.move(Point(10, 10))
    for query in (window.is_minimized, window.is_maximized, window.is_active, window.get_class_name,
                  window.is_always_on_top, lambda: window.set_always_on_top(True)):
        with pytest.raises(WindowDoesNotValidException, match="Window does not valid"):
            query()
