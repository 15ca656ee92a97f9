"""velvane.Finder and get_finder as Python sees them, over fake windows from velvane_doubles."""

import pytest
import velvane_doubles as doubles

import velvane
from velvane.exceptions import WindowDoesNotFoundException, WindowDoesNotValidException


def desktop(*titles, pids=None, gone=()):
    pids = pids or [0] * len(titles)
    windows = [
        doubles.window(title=t, process_id=p, gone=i in gone)
        for i, (t, p) in enumerate(zip(titles, pids))
    ]
    return doubles.finder(windows), windows


@pytest.mark.parametrize(
    "search, expected",
    [
        ("Mail", 1),
        ("", 0),
        ("Notes", 0),
        ("Тетрадь", 3),
        ("- S", 2),
    ],
    ids=["first-of-two", "empty-text-first-window", "whole-title", "utf8", "inner-substring"],
)
def test_get_window_by_title_returns_the_first_match(search, expected):
    finder, windows = desktop("Notes", "Mail - Inbox", "Mail - Sent", "Тетрадь")
    assert finder.get_window_by_title(search) is windows[expected]


@pytest.mark.parametrize(
    "titles, search",
    [((), ""), (("Calculator",), "calc"), (("Тетрадь",), "тетрадь"), (("a b",), "a  b")],
    ids=["empty-desktop", "case-sensitive", "case-sensitive-utf8", "no-normalisation"],
)
def test_no_match_raises_not_found(titles, search):
    finder, _ = desktop(*titles)
    with pytest.raises(WindowDoesNotFoundException, match=r"^Window does not found$"):
        finder.get_window_by_title(search)


def test_get_window_by_process_id_first_of_the_process_wins():
    finder, windows = desktop("a", "b", "c", pids=[7, 42, 42])
    assert finder.get_window_by_process_id(42) is windows[1]
    assert finder.get_window_by_process_id(process_id=7) is windows[0]
    assert doubles.queries(windows[2]) == 0
    with pytest.raises(WindowDoesNotFoundException, match=r"^Window does not found$"):
        finder.get_window_by_process_id(5)


def test_titles_and_windows_correspond_by_position():
    finder, windows = desktop("one", "", "три")
    assert finder.get_all_titles() == ["one", "", "три"]
    assert finder.get_all_windows() == windows
    assert desktop()[0].get_all_titles() == []


def test_a_window_vanished_before_its_query_ends_the_query():
    finder, windows = desktop("one", "two", "three", gone={1})
    for query in (finder.get_all_titles, lambda: finder.get_window_by_title("three")):
        with pytest.raises(WindowDoesNotValidException, match=r"^Window does not valid$"):
            query()
    assert finder.get_window_by_title(title="one") is windows[0]


@pytest.mark.parametrize(
    "call",
    [
        lambda f: f.get_window_by_process_id(1.0),
        lambda f: f.get_window_by_process_id(2**31),
        lambda f: f.get_window_by_process_id(-(2**31) - 1),
        lambda f: f.get_window_by_process_id("1"),
        lambda f: f.get_window_by_title(5),
        lambda f: f.get_window_by_title(name="x"),
        lambda f: f.get_all_titles(1),
    ],
    ids=["float-pid", "pid-over", "pid-under", "str-pid", "int-title", "wrong-keyword", "extra-arg"],
)
def test_bad_arguments_raise_type_error_without_searching(call):
    finder, _ = desktop("x")
    with pytest.raises(TypeError, match="incompatible function arguments"):
        call(finder)
    assert doubles.listings(finder) == 0


def test_bytes_title_is_searched_as_raw_utf8():
    finder, windows = desktop("naïve")
    assert finder.get_window_by_title("ï".encode()) is windows[0]


def test_listing_failure_raises_and_returns_no_partial_result():
    finder = doubles.finder([doubles.window(title="a")], failing=True)
    with pytest.raises(RuntimeError, match="listing failed"):
        finder.get_all_titles()


def test_windows_are_of_class_window_and_new_for_each_listing():
    finder = doubles.finder([doubles.window(title="a"), doubles.window(title="b")])
    first, second = finder.get_all_windows(), finder.get_all_windows()
    assert all(type(w) is velvane.Window for w in first)
    assert first is not second and first[0] is not first[1]
    assert type(finder) is velvane.Finder


def test_a_window_outlives_its_finder():
    finder, _ = desktop("lasting")
    window = finder.get_window_by_title("lasting")
    del finder
    assert window.get_title() == "lasting"


def test_os_name_comes_from_the_backend():
    assert desktop()[0].get_os() == "Fake::Fake"


@pytest.mark.parametrize(
    "method, signature, doc",
    [
        ("get_window_by_title", "(self: velvane.Finder, title: str) -> velvane.Window",
         "Find window by its title substring\n\nArgs:\n    title (str): Window title to search for"
         "\n\nReturns:\n    Window: Found window\n\nRaises:\n"
         "    velvane.exceptions.WindowDoesNotFoundxception: If window is not found"),
        ("get_window_by_process_id",
         "(self: velvane.Finder, process_id: typing.SupportsInt | typing.SupportsIndex)"
         " -> velvane.Window",
         "Find window by process id\n\nArgs:\n    process_id (int): Window title to search for"
         "\n\nReturns:\n    Window | None: Found window or null if window does not exist\n\n"
         "Raises:\n    velvane.exceptions.WindowDoesNotFoundxception: If window is not found"),
        ("get_all_windows", "(self: velvane.Finder) -> list[velvane.Window]",
         "Find all opened windows\n\nReturns:\n    list[Window]: Found windows\n\n"),
        ("get_all_titles", "(self: velvane.Finder) -> list[str]",
         "Get all window titles\n\nReturns:\n    list[str]: Found titles\n\n"),
        ("get_os", "(self: velvane.Finder) -> str",
         "Get os and graphical shell\n\nReturns:\n    str: your <<os>>::<<graphical shell>>\n\n"),
    ],
    ids=lambda value: value if value.startswith("get_") else "",
)
def test_finder_docstrings_and_rendered_signatures(method, signature, doc):
    assert getattr(velvane.Finder, method).__doc__ == f"{method}{signature}\n\n{doc}\n"


def test_module_function_and_constructors():
    assert velvane.get_finder.__doc__ == (
        "get_finder() -> velvane.Finder\n\nGet the window finder instance\n\nReturns:\n"
        "    Finder: Instance of window finder interface\n"
    )
    assert velvane.Finder.__doc__ == "Interface for finding application windows"
    for call in (velvane.Finder, velvane.Window, lambda: velvane.get_finder(1)):
        with pytest.raises(TypeError):
            call()
