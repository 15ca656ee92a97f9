"""velvane.Window as Python sees it, over fake windows from velvane_doubles."""

import numpy as np
import pytest
import velvane_doubles as doubles

import velvane
from velvane.exceptions import WindowDoesNotValidException
from velvane.geometry import Point, QuadPoints, Size

GETTERS = ["get_points", "get_title", "get_process_id", "get_size", "get_max_size",
           "get_min_size"]


def test_value_getters_convert_the_backend_values():
    w = doubles.window(title="Редактор", process_id=4242, left=10, top=20, width=300, height=200)
    assert w.get_title() == "Редактор"
    assert w.get_process_id() == 4242
    assert w.get_size() == Size(300, 200)
    assert (w.get_min_size(), w.get_max_size()) == (Size(1, 1), Size(600, 400))
    corners = w.get_points()
    assert type(corners) is QuadPoints
    assert [corners.left_top, corners.right_top, corners.right_bottom, corners.left_bottom] == [
        Point(10, 20), Point(310, 20), Point(310, 220), Point(10, 220)]
    assert w.is_valid() is True


@pytest.mark.parametrize("getter", GETTERS)
def test_an_empty_backend_result_raises_invalid_window(getter):
    w = doubles.window(empty=True)
    with pytest.raises(WindowDoesNotValidException, match=r"^Window does not valid$"):
        getattr(w, getter)()
    assert w.is_valid() is True


@pytest.mark.parametrize("getter", GETTERS + ["get_screenshot"])
def test_a_vanished_window_raises_from_every_query_but_is_valid(getter):
    w = doubles.window(gone=True)
    assert w.is_valid() is False
    with pytest.raises(WindowDoesNotValidException, match=r"^Window does not valid$"):
        getattr(w, getter)()


@pytest.mark.parametrize("getter", ["get_points", "get_size", "get_max_size", "get_min_size"])
def test_each_getter_call_gives_a_new_equal_value(getter):
    w = doubles.window()
    first, second = getattr(w, getter)(), getattr(w, getter)()
    assert first is not second
    assert str(first) == str(second)


def test_screenshot_is_passed_through_untouched():
    image = np.zeros((2, 3, 3), dtype=np.uint8)
    w = doubles.window(screenshot=image)
    assert w.get_screenshot() is image


@pytest.mark.parametrize(
    "call, action",
    [
        (lambda w: w.set_minimize(True), "minimize"),
        (lambda w: w.set_minimize(is_minimize=1), "minimize"),
        (lambda w: w.set_minimize(None), "restore"),
        (lambda w: w.set_minimize(np.bool_(False)), "restore"),
        (lambda w: w.set_fullscreen(is_maximize=True), "maximize"),
        (lambda w: w.set_fullscreen(0), "restore"),
        (lambda w: w.resize(size=Size(640, 480)), "resize Size(width = 640, height = 480)"),
        (lambda w: w.move(Point(-100, -50)), "move Point(x = -100, y = -50)"),
        (lambda w: w.move(point=Point(1, 2)), "move Point(x = 1, y = 2)"),
        (lambda w: w.close(), "close"),
        (lambda w: w.to_foreground(), "foreground"),
        (lambda w: w.to_background(), "background"),
    ],
    ids=["minimize", "minimize-int-keyword", "none-restores", "numpy-bool", "maximize-keyword",
         "maximize-zero", "resize", "move-negative", "move-keyword", "close", "foreground",
         "background"],
)
def test_actions_reach_the_backend_and_return_none(call, action):
    w = doubles.window()
    assert call(w) is None
    assert doubles.actions(w) == [action]


@pytest.mark.parametrize(
    "call",
    [
        lambda w: w.set_minimize("yes"),
        lambda w: w.set_minimize([]),
        lambda w: w.set_fullscreen(is_fullscreen=True),
        lambda w: w.resize((640, 480)),
        lambda w: w.move((1, 2)),
        lambda w: w.move(Size(1, 2)),
        lambda w: w.set_minimize(),
        lambda w: w.get_title(1),
    ],
    ids=["str", "list", "docstring-keyword", "size-tuple", "point-tuple", "size-for-point",
         "missing", "extra"],
)
def test_bad_arguments_raise_type_error_and_reach_nothing(call):
    w = doubles.window()
    with pytest.raises(TypeError, match="incompatible function arguments"):
        call(w)
    assert doubles.actions(w) == []


# velvane's own additions beside the interface above.
ADDITIONS = {"is_minimized", "is_maximized", "is_active", "get_class_name", "set_always_on_top",
             "is_always_on_top"}


def test_window_class_surface():
    assert velvane.Window.__doc__ == "Interface representing an application window"
    public = {n for n in vars(velvane.Window) if not n.startswith("__")}
    assert public == set(GETTERS) | {
        "is_valid", "get_screenshot", "to_foreground", "to_background", "set_minimize",
        "set_fullscreen", "resize", "move", "close", "_pybind11_conduit_v1_"} | ADDITIONS
    w = doubles.window()
    assert type(w) is velvane.Window
    assert repr(w).startswith("<velvane.Window object at 0x")
    assert w != doubles.window() and hash(w) == hash(w)
    with pytest.raises(AttributeError):
        w.anything = 1


INVALID = "\n\nRaises:\n    velvane.exceptions.WindowDoesNotValidException: If window is invalid\n"


@pytest.mark.parametrize(
    "method, signature, doc",
    [
        ("get_points", "(self: velvane.Window) -> velvane.geometry.QuadPoints",
         "Get all points associated with the window\n\nReturns:\n"
         "    velvane.geometry.QuadPoints: QuadPoints object with all points" + INVALID),
        ("get_title", "(self: velvane.Window) -> str",
         "Get the window title\n\nReturns:\n    str: Window title" + INVALID),
        ("get_process_id", "(self: velvane.Window) -> int",
         "Get the window process id\n\nReturns:\n    int: process id" + INVALID),
        ("is_valid", "(self: velvane.Window) -> bool",
         "Is window valid\n\nReturns:\n    bool: is valid" + INVALID),
        ("get_size", "(self: velvane.Window) -> velvane.geometry.Size",
         "Get current window size\n\nReturns:\n    Size: Current window dimensions" + INVALID),
        ("get_max_size", "(self: velvane.Window) -> velvane.geometry.Size",
         "Get max window size\n\nReturns:\n    Size: Max window dimensions" + INVALID),
        ("get_min_size", "(self: velvane.Window) -> velvane.geometry.Size",
         "Get min window size\n\nReturns:\n    Size: Min window dimensions" + INVALID),
        ("get_screenshot", "(self: velvane.Window) -> numpy.typing.NDArray[numpy.uint8]",
         "Get current window image\n\nReturns:\n    ndarray: image in ndarray" + INVALID),
        ("to_foreground", "(self: velvane.Window) -> None", "Moved window to foreground" + INVALID),
        ("to_background", "(self: velvane.Window) -> None", "Moved window to background" + INVALID),
        ("set_minimize", "(self: velvane.Window, is_minimize: bool) -> None",
         "Set window active state\n\nArgs:\n    is_minimize (bool): True to activate window"
         + INVALID),
        ("set_fullscreen", "(self: velvane.Window, is_maximize: bool) -> None",
         "Maximize or restore the window\n\nArgs:\n"
         "    is_fullscreen (bool): True to window on fullscreen" + INVALID),
        ("resize", "(self: velvane.Window, size: velvane.geometry.Size) -> None",
         "Resize the window\n\nArgs:\n    size (velvane.geometry.Size): New window dimensions\n\n"
         "Raises:\n    velvane.exceptions.InvalidSizeError: If size is invalid"
         "    velvane.exceptions.WindowDoesNotValidException: If window is invalid\n"),
        ("move", "(self: velvane.Window, point: velvane.geometry.Point) -> None",
         "Move window to specified position\n\nArgs:\n"
         "    point (velvane.geometry.Point): New window position" + INVALID),
        ("close", "(self: velvane.Window) -> None", "Close the window\n"),
    ],
    ids=lambda value: value if "(" not in value and "\n" not in value else "",
)
def test_window_docstrings_and_rendered_signatures(method, signature, doc):
    assert getattr(velvane.Window, method).__doc__ == f"{method}{signature}\n\n{doc}"
