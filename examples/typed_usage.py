"""A small typed program over velvane's public API; checked with mypy --strict."""

import numpy as np
import numpy.typing as npt

import velvane
from velvane.exceptions import WindowDoesNotFoundException
from velvane.geometry import Point, QuadPoints, Size


def centre(corners: QuadPoints) -> Point:
    return (corners.left_top + corners.right_bottom) / Point(2, 2)


def describe(window: velvane.Window) -> str:
    size: Size = window.get_size()
    return f"{window.get_title()} ({size.width}x{size.height}) at {centre(window.get_points())}"


def capture(finder: velvane.Finder, title: str) -> npt.NDArray[np.uint8] | None:
    try:
        window = finder.get_window_by_title(title)
    except WindowDoesNotFoundException:
        return None
    window.move(Point(0, 0))
    window.set_fullscreen(is_maximize=False)
    return window.get_screenshot()


def titles() -> list[str]:
    return velvane.get_finder().get_all_titles()
