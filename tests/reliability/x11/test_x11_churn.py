"""Windows created and destroyed in a tight loop while threads list them and query them:
every call answers or raises WindowDoesNotValidException, and the stable windows stay right.
It runs on each kind of listing: openbox's stacking list, fluxbox's client list alone, and
the server's own stacking with no window manager."""

import pathlib
import subprocess
import sys

import pytest

from together import run_together
from velvane.exceptions import WindowDoesNotFoundException, WindowDoesNotValidException
from velvane.geometry import Point
from x11_reliability import RELIABILITY, XClient, finder_on, found
from x11_fixtures import shared_desktop
from processes import stop

QUERIES = [
    lambda w: w.get_title(), lambda w: w.get_size(), lambda w: w.get_points(),
    lambda w: w.get_process_id(), lambda w: w.get_min_size(), lambda w: w.get_max_size(),
    lambda w: w.get_screenshot(), lambda w: w.is_valid(), lambda w: w.move(Point(5, 5)),
    lambda w: w.to_background(),
]


@pytest.fixture(scope="module", params=["openbox", "fluxbox", "none"])
def churned(request, shared_desktops):
    """The suite's shared desktop of each kind (tests/processes.py)."""
    return shared_desktop(shared_desktops, request.param, RELIABILITY)


@pytest.fixture
def client(churned):
    with XClient(churned.display) as made:
        yield made


@pytest.fixture
def finder(churned):
    return finder_on(churned)


@pytest.fixture
def churn(churned):
    program = pathlib.Path(__file__).resolve().parent / "churn_client.py"
    paced = [] if churned.wm == "none" else ["--paced"]
    process = churned.spawn([sys.executable, str(program), *paced],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    assert process.stdout.readline() == "ready\n"
    yield process
    process.stdin.close()
    churned.processes.remove(process)
    stop(process)
    # The shared openbox goes on to other tests: the paced churn left it little to catch up
    # with, and their windows are managed at once.
    if churned.wm == "openbox":
        churned.wait_managing()


def test_listing_and_queries_while_windows_come_and_go(client, finder, churn):
    client.window("steady", geometry=(400, 400, 200, 150))
    steady = found(finder, "steady")
    seen = {"vanished": 0, "answered": 0, "churning": 0}

    def listing():
        try:
            titles = finder.get_all_titles()
        except WindowDoesNotValidException:
            seen["vanished"] += 1
            return
        assert "steady" in titles
        seen["answered"] += 1
        seen["churning"] += any(title.startswith("churn-") for title in titles)

    def querying():
        for window in finder.get_all_windows():
            for query in QUERIES:
                try:
                    query(window)
                except WindowDoesNotValidException:
                    seen["vanished"] += 1
                except RuntimeError as error:
                    # A new window the window manager has not shown by the end of the capture's
                    # one-second wait (a busy machine): the documented capture error.
                    if "does not show it" not in str(error):
                        raise

    def searching():
        # A window listed above the match that vanished before its title was read raises.
        try:
            assert finder.get_window_by_title("steady").get_title() == "steady"
            finder.get_window_by_title("churn-")
        except (WindowDoesNotValidException, WindowDoesNotFoundException):
            seen["vanished"] += 1

    def steady_window():
        assert steady.get_title() == "steady"
        assert steady.is_valid() is True
        assert steady.get_screenshot().shape[:2] == (steady.get_size().height,
                                                    steady.get_size().width)

    # Until the listing has met a window that comes and goes: else the test proved nothing.
    # Under the sanitizers on a busy machine a window manager can take seconds to list one.
    run_together([listing, querying, searching, steady_window], 2.0,
                 until=lambda: seen["answered"] > 0 and seen["churning"] > 0,
                 what="a listing that met a churning window")
    assert churn.poll() is None, "the churning client stopped early"
