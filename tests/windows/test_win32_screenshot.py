"""Screenshots of simulated windows through velvane's Python API."""

import numpy as np
import pytest

from velvane.exceptions import InvalidSizeException, WindowDoesNotValidException


def painted(width, height):
    image = np.zeros((height, width, 3), np.uint8)
    image[:] = (0, 0, 255)
    image[0, 0] = (255, 0, 0)
    image[0, 1:] = (0, 255, 0)
    return image


def test_array_format_channels_and_row_order(desktop, opened):
    handle, window = opened(rect=(10, 20, 310, 220))
    desktop.paint(handle, painted(300, 200))
    shot = window.get_screenshot()
    assert (shot.shape, shot.strides, shot.dtype) == ((200, 300, 3), (900, 3, 1), np.uint8)
    assert shot.flags.c_contiguous and shot.flags.owndata
    np.testing.assert_array_equal(shot, painted(300, 200))
    assert desktop.gdi_objects() == 0


def test_minimised_window_is_captured_and_minimised_again(desktop, opened):
    handle, window = opened(rect=(0, 0, 40, 30))
    desktop.paint(handle, painted(40, 30))
    window.set_minimize(True)
    shot = window.get_screenshot()
    np.testing.assert_array_equal(shot, painted(40, 30))
    assert desktop.state(handle) == "minimized"


def test_empty_rectangle_raises_before_any_gdi_object_exists(desktop, opened):
    _, window = opened(rect=(0, 0, 300, 0))
    desktop.clear_calls()
    with pytest.raises(InvalidSizeException):
        window.get_screenshot()
    assert "GetWindowDC" not in [name for name, _ in desktop.calls()]


@pytest.mark.parametrize("call", ["GetDIBits", "PrintWindow"])
def test_failed_read_gives_an_all_black_image(desktop, opened, call):
    handle, window = opened(rect=(0, 0, 30, 20), color=0x336699)
    desktop.fail(call)
    shot = window.get_screenshot()
    assert shot.shape == (20, 30, 3)
    assert not shot.any()
    assert desktop.gdi_objects() == 0


def test_too_large_window_raises_memory_error(desktop, opened):
    handle, window = opened(rect=(0, 0, 2**31 - 1, 2**31 - 1))
    with pytest.raises(MemoryError):
        window.get_screenshot()
    assert desktop.gdi_objects() == 0


def test_closed_window_raises(desktop, opened):
    handle, window = opened()
    desktop.destroy(handle)
    with pytest.raises(WindowDoesNotValidException, match="^Window does not valid$"):
        window.get_screenshot()
