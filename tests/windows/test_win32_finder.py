"""Listing and searching the simulated desktop's windows through velvane's Python API."""

import pytest

import velvane
from velvane.exceptions import WindowDoesNotFoundException, WindowDoesNotValidException


def test_the_build_under_test_is_the_win32_backend(finder):
    assert finder.get_os() == "Windows::Windows"


def test_titles_of_visible_windows_in_z_order_untitled_included(desktop, finder):
    desktop.create("Backdrop")
    desktop.create("Tray helper", visible=False)
    desktop.create("")
    desktop.create("Редактор")
    assert finder.get_all_titles() == ["Редактор", "", "Backdrop"]


def test_empty_desktop_lists_nothing_and_finds_nothing(finder):
    assert finder.get_all_windows() == []
    with pytest.raises(WindowDoesNotFoundException, match="^Window does not found$"):
        finder.get_window_by_title("")
    with pytest.raises(WindowDoesNotFoundException):
        finder.get_window_by_process_id(1)


@pytest.mark.parametrize(
    ("text", "expected"),
    [("Mail", "Mail - Sent"), ("Inbox", "Mail - Inbox"), ("", "Mail - Sent")],
    ids=["first-of-two-matches", "only-match", "empty-text"],
)
def test_title_search_returns_the_first_match_in_z_order(desktop, finder, text, expected):
    desktop.create("Mail - Inbox")
    desktop.create("Mail - Sent")
    assert finder.get_window_by_title(text).get_title() == expected


@pytest.mark.parametrize("text", ["editor", "Tray"], ids=["wrong-case", "hidden-window"])
def test_title_search_is_case_sensitive_and_ignores_hidden_windows(desktop, finder, text):
    desktop.create("Editor")
    desktop.create("Tray helper", visible=False)
    with pytest.raises(WindowDoesNotFoundException):
        finder.get_window_by_title(text)


def test_process_search_returns_the_first_window_of_the_process(desktop, finder):
    desktop.create("second", process_id=300)
    desktop.create("first", process_id=300)
    desktop.create("other", process_id=301)
    assert finder.get_window_by_process_id(300).get_title() == "first"
    assert finder.get_window_by_process_id(301).get_process_id() == 301


def test_two_finders_list_the_same_windows_through_distinct_objects(desktop):
    desktop.create("a")
    first, second = velvane.get_finder(), velvane.get_finder()
    assert first is not second
    assert first.get_all_windows()[0] is not second.get_all_windows()[0]
    assert first.get_all_titles() == second.get_all_titles() == ["a"]


def test_window_closed_after_the_listing_stays_listed_but_is_invalid(desktop, finder):
    handle = desktop.create("short-lived")
    (window,) = finder.get_all_windows()
    desktop.destroy(handle)
    assert window.is_valid() is False
    with pytest.raises(WindowDoesNotValidException, match="^Window does not valid$"):
        window.get_title()


def test_window_closed_before_its_title_is_read_fails_the_search(desktop, finder):
    handle = desktop.create("doomed")
    desktop.create("survivor")
    desktop.destroy_before(handle, "GetWindowTextLengthW")
    assert finder.get_window_by_title("survivor").get_title() == "survivor"
    desktop.destroy_before(desktop.create("late"), "IsWindow")
    with pytest.raises(WindowDoesNotValidException):
        finder.get_all_titles()
