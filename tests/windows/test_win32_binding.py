"""What crosses the binding from the Win32 backend over the simulated desktop: the numpy
image, memory running out, the text, and the validity gate. What the backend asks and does
is tested in C++ (tests/windows/test_*_windows.cpp) over the same desktop."""

import numpy as np
import pytest

from velvane.exceptions import WindowDoesNotFoundException, WindowDoesNotValidException


def test_the_build_under_test_is_the_win32_backend(finder):
    assert finder.get_os() == "Windows::Windows"


def painted(width, height):
    image = np.zeros((height, width, 3), np.uint8)
    image[:] = (0, 0, 255)
    image[0, 0] = (255, 0, 0)
    image[0, 1:] = (0, 255, 0)
    return image


def test_screenshot_is_a_fresh_c_contiguous_rgb_array(desktop, opened):
    handle, window = opened(rect=(10, 20, 310, 220))
    desktop.paint(handle, painted(300, 200))
    shot = window.get_screenshot()
    assert (shot.shape, shot.strides, shot.dtype) == ((200, 300, 3), (900, 3, 1), np.uint8)
    assert shot.flags.c_contiguous and shot.flags.owndata and shot.flags.writeable
    np.testing.assert_array_equal(shot, painted(300, 200))
    assert desktop.gdi_objects() == 0


def test_too_large_window_raises_memory_error(desktop, opened):
    _, window = opened(rect=(0, 0, 2**31 - 1, 2**31 - 1))
    with pytest.raises(MemoryError):
        window.get_screenshot()
    assert desktop.gdi_objects() == 0


@pytest.mark.parametrize(
    "title", ["Терминал — ∑", "emoji 😀", "x" * 1000], ids=["non-ascii", "astral", "long"]
)
def test_titles_arrive_as_str(opened, finder, title):
    _, window = opened(title)
    assert window.get_title() == title
    assert finder.get_all_titles() == [title]


def test_closed_window_raises_after_the_gate_alone(desktop, opened):
    handle, window = opened()
    desktop.destroy(handle)
    desktop.clear_calls()
    with pytest.raises(WindowDoesNotValidException, match="^Window does not valid$"):
        window.get_screenshot()
    assert [name for name, _ in desktop.calls()] == ["IsWindow"]


def test_states_cross_as_bools_the_class_as_str_and_the_active_window_as_a_window(
    desktop, opened, finder
):
    handle, window = opened("Терминал", class_name="Класс 😀")
    with pytest.raises(WindowDoesNotFoundException, match="^Window does not found$"):
        finder.get_active_window()
    desktop.activate(handle)
    assert window.get_class_name() == "Класс 😀"
    states = (window.is_minimized(), window.is_maximized(), window.is_active())
    assert states == (False, False, True) and all(type(state) is bool for state in states)
    assert finder.get_active_window().get_title() == "Терминал"
    window.set_always_on_top(True)
    assert window.is_always_on_top() is True and desktop.topmost(handle)
