"""Actions that ride wlr-foreign-toplevel-management reach the window they were asked of, or are
refused; never another. The two protocols' handles share no id, so the windows here are the
ones that could be mixed up: twins with one title and app id, told apart by their pixels, and
windows whose title is cleared. Also the listing's order where no protocol
tells the stacking."""

import pytest

import velvane
from velvane.exceptions import PermissionDeniedException
from capabilities import captures, version
from processes import wait_for

TWINS = ("c03020", "20c030")
REFUSED = "cannot tell for sure which"
# The labwc releases that announce the windows a new finder finds newest first (0.20: oldest).
NEWEST_FIRST = {(0, 8)}


def colour_of(window):
    """The window's colour, read from the middle of its own capture."""
    image = window.get_screenshot()
    return "%02x%02x%02x" % tuple(int(v) for v in image[image.shape[0] // 2, image.shape[1] // 2])


@pytest.mark.parametrize("opened", ["after_the_finder", "before_the_finder"])
def test_twins_are_each_minimised_by_their_own_handle(on_labwc, labwc_clients, title, opened):
    finder = velvane.get_finder() if opened == "after_the_finder" else None
    for colour in TWINS:
        labwc_clients.gtk(title, colour)
    finder = finder or velvane.get_finder()
    twins = [w for w in finder.get_all_windows() if w.get_title() == title]
    # Where the release captures windows, each window's own pixels say which twin it is.
    captured = captures(on_labwc)
    if captured:
        assert sorted(colour_of(w) for w in twins) == sorted(TWINS)
    assert len(twins) == 2
    hidden = []
    for window in twins:
        mine = colour_of(window) if captured else None
        try:
            window.set_minimize(True)
        except PermissionDeniedException as refused:
            # Windows that existed before the finder are announced in a burst per protocol:
            # twins there cannot be told apart, and velvane says so rather than guess.
            assert opened == "before_the_finder" and REFUSED in str(refused)
            continue
        gone = wait_for(lambda: [c for c in TWINS if not on_labwc.shows(c)],
                        "a twin to leave the screen")
        assert len(gone) == 1 and gone[0] not in hidden, f"the twins minimised: {gone}, {hidden}"
        assert mine in (None, gone[0]), f"minimising the {mine} twin hid the {gone[0]} one"
        hidden.append(gone[0])
        window.set_minimize(False)
        wait_for(lambda: on_labwc.shows(gone[0]), f"the {gone[0]} twin to come back")


def test_a_window_whose_title_is_cleared_is_minimised_and_closed(on_labwc, labwc_clients, title):
    colour = TWINS[0]
    client = labwc_clients.gtk(title, colour)
    window = velvane.get_finder().get_window_by_title(title)
    client.retitle("")
    wait_for(lambda: window.get_title() == "", "the title to be cleared")
    window.set_minimize(True)
    wait_for(lambda: not on_labwc.shows(colour), "the window to leave the screen")
    window.set_minimize(False)
    wait_for(lambda: on_labwc.shows(colour), "the window to come back")
    window.close()
    wait_for(lambda: client.process.poll() is not None, "the GTK application to quit")


def test_sway_closes_and_focuses_a_window_whose_title_was_cleared(on_sway, sway_clients, title):
    # sway stops forwarding a title to wlr-foreign-toplevel once it is cleared, so the two
    # protocols disagree from then on; focus and close go through sway's IPC all the same.
    other = sway_clients.gtk(f"{title} other", TWINS[1])
    client = sway_clients.gtk(title, TWINS[0])
    window = velvane.get_finder().get_window_by_title(title)
    client.retitle("")
    wait_for(lambda: window.get_title() == "", "the title to be cleared")
    velvane.get_finder().get_window_by_title(other.title).to_foreground()
    wait_for(lambda: on_sway.view(other.title)["focused"], "the other window's focus")
    window.to_foreground()
    wait_for(lambda: not on_sway.view(other.title)["focused"], "the cleared window's focus")
    window.close()
    wait_for(lambda: client.process.poll() is not None, "the GTK application to quit")
    assert other.process.poll() is None


def test_labwc_lists_the_activated_window_first(on_labwc, labwc_clients, title):
    names = [f"{title} {n}" for n in ("one", "two", "three")]
    colours = ("3050a0", "a03050", "50a030")
    for name, colour in zip(names, colours):
        labwc_clients.foot(name, colour)
    finder = velvane.get_finder()

    def listed():
        return [t for t in finder.get_all_titles() if t in names]

    # The newest window has the focus; the rest follow in the order labwc announced them.
    announced = names[::-1] if version(on_labwc) in NEWEST_FIRST else names
    assert listed() == [names[2]] + [n for n in announced if n != names[2]]
    finder.get_window_by_title(names[0]).to_foreground()
    wait_for(lambda: listed()[0] == names[0], "the activated window to be listed first")
    assert listed() == [names[0]] + [n for n in announced if n != names[0]]
