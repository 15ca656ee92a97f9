"""Windows of two clients opening and closing in a loop while threads list, find, read and
capture, under sway and labwc: every call answers or raises the documented
WindowDoesNotValidException (WindowDoesNotFoundException for a search), and every answer is the
right window's: its title one that was opened, its image in that window's colour and no other's,
its process (under sway, which tells it) the client that opened it."""

import pathlib
import subprocess
import sys

import pytest

import velvane
from together import run_together
from velvane.exceptions import WindowDoesNotFoundException, WindowDoesNotValidException
from wayland_desktop import centre, read_line, rgb, share_of
from wayland_fixtures import gtk_missing, need
from wayland_reliability import found, small_window

HERE = pathlib.Path(__file__).resolve().parent
STEADY = "2a7f62"
CHURNING = {"churn-a": "c04020", "churn-b": "3050d0"}


@pytest.fixture
def churning(on_wlroots, wlroots_clients):
    """The two churning clients by name; the test's clients, so its end waits until the
    compositor lists none of their windows."""
    need(reason=gtk_missing())
    started = {}
    try:
        for name, colour in CHURNING.items():
            client = wlroots_clients.spawn(
                [sys.executable, str(HERE / "churn_client.py"), name, colour], name, colour,
                env=dict(on_wlroots.env, GDK_BACKEND="wayland"), stdin=subprocess.PIPE,
                stdout=subprocess.PIPE, text=True)
            started[name] = client
            assert read_line(client.process.stdout) == "ready", f"{name} showed no window"
        yield started
    finally:
        for client in started.values():
            client.process.stdin.close()
            on_wlroots.close_client(client)


@pytest.fixture
def steady(on_wlroots, wlroots_clients, title):
    """A small window that stays (floating under sway, where the churning windows tile)."""
    return small_window(on_wlroots, wlroots_clients, title, STEADY)


def test_calls_while_windows_come_and_go(on_wlroots, steady, churning):
    finder = velvane.get_finder()
    window = found(finder, steady.title)
    tells_pids = on_wlroots.name == "sway"
    owners = {name: client.pid for name, client in churning.items()}
    owners[steady.title] = steady.pid
    colours = dict(CHURNING, **{steady.title: STEADY})
    seen = {"listed": 0, "captured": 0, "vanished": 0}

    def owner(title):
        """The name of the client a listed title belongs to; fails for a window nobody opened."""
        if title == steady.title:
            return title
        name = title.rpartition("-")[0]
        assert name in CHURNING, f"a window nobody opened: {title!r}"
        return name

    def right_image(image, name):
        """The window's colour is in its image (under sway laid into its frame, which may have
        grown since the client drew), and no other window's is."""
        others = [colour for other, colour in colours.items() if other != name]
        assert share_of(image, colours[name]) > 0, f"{name}'s colour missing"
        assert all(share_of(image, colour) == 0 for colour in others), \
            f"another window's colour in {name}'s image"

    def listing():
        titles = finder.get_all_titles()
        assert steady.title in titles
        seen["listed"] += any(owner(title) in CHURNING for title in titles)

    def querying():
        for listed in finder.get_all_windows():
            try:
                name = owner(listed.get_title())
                if name not in CHURNING:
                    continue  # the steady window has a thread of its own
                image = listed.get_screenshot()
                pid = listed.get_process_id()
                listed.is_valid()
                if tells_pids:
                    listed.get_points()  # sway's geometry of a window that may be gone
            except WindowDoesNotValidException:
                seen["vanished"] += 1
                continue
            right_image(image, name)
            if tells_pids:
                assert pid == owners[name]
            seen["captured"] += 1

    def searching():
        for name, pid in owners.items():
            try:
                match = finder.get_window_by_title(name)
                assert owner(match.get_title()) == name
                if tells_pids:
                    assert owner(finder.get_window_by_process_id(pid).get_title()) == name
            except WindowDoesNotValidException:
                seen["vanished"] += 1
            except WindowDoesNotFoundException:
                pass  # no window of that client is mapped at the moment

    def steady_window():
        assert window.get_title() == steady.title
        assert window.is_valid() is True
        image = window.get_screenshot()
        assert centre(image) == rgb(STEADY)
        right_image(image, steady.title)

    # Until a churning window was listed, captured, and vanished under a call: else the test
    # proved nothing. Under the sanitizers on a busy machine that can take a while.
    run_together([listing, querying, searching, steady_window], 2.0,
                 until=lambda: min(seen.values()) > 0,
                 what="a churning window listed, captured, and vanished under a call")
    assert all(client.process.poll() is None for client in churning.values()), \
        "a churning client stopped early"
