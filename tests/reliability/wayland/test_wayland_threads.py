"""Several Python threads sharing one finder and its windows under sway and labwc: listing,
finding, reading and capturing at once, every answer the same as when asked alone and every
capture in its window's colour.

A call holds the interpreter lock from start to end (docs/internal.md), so no two calls run
inside velvane at once: what this checks is the one connection left right by each call for the
next, whichever thread makes it. The first capture of a process, which lets the lock go in its
middle, is checked apart in a process of its own."""

import json
import pathlib
import re
import subprocess
import sys

import pytest

import velvane
from processes import wait_for
from together import run_together
from velvane.exceptions import PermissionDeniedException
from wayland_desktop import centre, rgb, share_of
from wayland_reliability import child_env, found

HERE = pathlib.Path(__file__).resolve().parent
COLOURS = ["c03030", "30a040", "3040c0", "c0a020"]
SIZE = "200x150"


def right_image(image, colour):
    """The window's colour fills its middle, and no other shared window's colour shows."""
    return centre(image) == rgb(colour) and not any(
        share_of(image, other) for other in COLOURS if other != colour)


@pytest.fixture
def shared(on_wlroots, wlroots_clients, title):
    """Four windows, each in its colour, by title; once each has been drawn."""
    clients = [wlroots_clients.foot(f"{title}-{n}", colour, SIZE)
               for n, colour in enumerate(COLOURS)]
    finder = velvane.get_finder()
    windows = {client.title: found(finder, client.title) for client in clients}
    wait_for(lambda: all(right_image(window.get_screenshot(), client.colour)
                         for client, window in zip(clients, windows.values())),
             "the windows drawn")
    return finder, windows


def geometry(window):
    """What a window tells of its place and owner: sway tells both, labwc neither."""
    try:
        return window.get_size(), window.get_points().left_top.x, window.get_process_id()
    except PermissionDeniedException:
        return None, None, window.get_process_id()


def test_threads_share_one_finder_and_its_windows(on_wlroots, shared):
    finder, windows = shared
    titles = sorted(windows)
    colours = dict(zip(titles, COLOURS))
    alone = {title: geometry(window) for title, window in windows.items()}
    if on_wlroots.name == "sway":
        assert len({pid for _, _, pid in alone.values()}) == len(titles)

    def listing():
        listed = finder.get_all_titles()
        assert sorted(t for t in listed if t in windows) == titles
        assert len(finder.get_all_windows()) == len(listed)

    def searching():
        for title, (_, _, pid) in alone.items():
            assert finder.get_window_by_title(title).get_title() == title
            if pid:
                assert finder.get_window_by_process_id(pid).get_title() == title

    def reading():
        for title, window in windows.items():
            assert window.get_title() == title
            assert window.is_valid() is True
            assert geometry(window) == alone[title]

    def capturing():
        for title, window in windows.items():
            assert right_image(window.get_screenshot(), colours[title]), title

    run_together([listing, searching, reading, reading, capturing, capturing], 2.0)


def captures_at_once(protocol_log):
    """The most captures a process had open at once on its connection, from libwayland's log of
    its requests (WAYLAND_DEBUG=client): a capture runs from its source's creation to its
    source's destruction."""
    created = re.compile(r"-> \S+\.create_source\(new id ext_image_capture_source_v1#(\d+)")
    destroyed = re.compile(r"-> ext_image_capture_source_v1#(\d+)\.destroy\(\)")
    opened, most = set(), 0
    for line in protocol_log.splitlines():
        if source := created.search(line):
            opened.add(source.group(1))
            most = max(most, len(opened))
        elif source := destroyed.search(line):
            opened.discard(source.group(1))
    return most


def test_the_first_capture_of_a_process_beside_another_thread(on_sway, sway_clients, title):
    # The first image a process makes must not let another thread into velvane in the middle
    # of a capture (pybind11 once let go of the interpreter lock looking numpy's API up there).
    # NOTE: under labwc the other thread seldom takes the interpreter lock at that moment (in 2
    # runs of 10); under sway it did in each of 30.
    client = sway_clients.foot(title, COLOURS[0])
    for _ in range(3):
        result = subprocess.run([sys.executable, str(HERE / "first_capture.py"), title],
                                env=child_env(WAYLAND_DEBUG="client"), capture_output=True,
                                text=True, timeout=60)
        assert result.returncode == 0, result.stderr[-2000:]
        assert json.loads(result.stdout) == [list(rgb(client.colour))] * 2
        most = captures_at_once(result.stderr)
        assert most == 1, f"{most} captures open at once on one connection"
