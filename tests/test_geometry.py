"""velvane.geometry as Python code sees it: arithmetic, comparison, text, immutability."""

import operator

import pytest

from velvane.exceptions import InvalidSizeException
from velvane.geometry import Point, QuadPoints, Size

INT_MIN, INT_MAX = -(2**31), 2**31 - 1


def xy(point):
    return point.x, point.y


@pytest.mark.parametrize(
    "op, left, right, expected",
    [
        (operator.add, (INT_MAX, INT_MIN), (1, -1), (INT_MIN, INT_MAX)),
        (operator.sub, (3, 4), (5, 5), (-2, -1)),
        (operator.mul, (3, 4), (-2, 5), (-6, 20)),
        (operator.mul, (65536, 3), (65536, 1), (0, 3)),
        (operator.truediv, (7, 9), (2, 4), (3, 2)),
        (operator.truediv, (-7, 9), (2, 4), (-3, 2)),
        (operator.truediv, (7, -7), (-2, 2), (-3, -3)),
        (operator.truediv, (INT_MIN, 6), (-1, 3), (INT_MIN, 2)),
    ],
    ids=["add-wraps", "sub", "mul", "mul-wraps", "div", "div-truncates", "div-negative",
         "div-min-by-minus-one-wraps"],
)
def test_point_arithmetic(op, left, right, expected):
    result = op(Point(*left), Point(*right))
    assert type(result) is Point
    assert xy(result) == expected


@pytest.mark.parametrize("divisor", [(1, 0), (0, 1), (0, 0)])
def test_division_by_a_zero_component_raises_value_error(divisor):
    with pytest.raises(ValueError, match=r"^Division by zero in Point coordinates$"):
        Point(1, 1) / Point(*divisor)


def test_comparisons():
    assert Point(1, 2) == Point(1, 2)
    assert Point(1, 2) != Point(1, 3)
    assert not (Point(1, 2) == Point(2, 1))
    assert Size(2, 3) == Size(2, 3)
    assert Size(2, 3) != Size(3, 2)
    corners = [Point(0, 0), Point(10, 0), Point(10, 5), Point(0, 5)]
    assert QuadPoints(*corners) != QuadPoints(*corners)


@pytest.mark.parametrize(
    "expression",
    [
        lambda: Point(1, 2) + (1, 2),
        lambda: Point(1, 2) == None,  # noqa: E711
        lambda: Point(1, 2) == Size(1, 2),
        lambda: 2 * Point(1, 2),
        lambda: -Point(1, 2),
        lambda: Point(4, 4) // Point(2, 2),
        lambda: hash(Point(0, 0)),
        lambda: {Size(1, 1)},
    ],
    ids=["add-tuple", "eq-none", "eq-size", "int-times", "negate", "floordiv", "hash-point",
         "set-of-size"],
)
def test_unsupported_operations_raise_type_error(expression):
    with pytest.raises(TypeError):
        expression()


def test_in_place_addition_rebinds_to_a_new_object():
    p = original = Point(1, 1)
    p += Point(1, 2)
    assert xy(p) == (2, 3) and xy(original) == (1, 1)


@pytest.mark.parametrize(
    "args", [(2**31, 0), (INT_MIN - 1, 0), (1.5, 2), ("1", 2)], ids=["over", "under", "float", "str"]
)
def test_point_arguments_outside_int32_are_refused(args):
    with pytest.raises(TypeError):
        Point(*args)


def test_point_takes_the_int32_extremes_and_keywords():
    assert xy(Point(INT_MIN, INT_MAX)) == (INT_MIN, INT_MAX)
    assert xy(Point(y=2, x=1)) == (1, 2)
    assert (Size(height=2, width=1).width, Size(1, INT_MAX).height) == (1, INT_MAX)


@pytest.mark.parametrize(
    "width, height", [(0, 5), (5, -1), (0, 0), (-1, 600), (INT_MIN, 1)],
)
def test_invalid_size_names_both_values(width, height):
    with pytest.raises(InvalidSizeException) as caught:
        Size(width, height)
    message = f"Invalid width({width}) or height({height})"
    assert str(caught.value) == message
    assert caught.value.args == (message,)


def test_text_forms_and_default_repr():
    assert str(Point(3, -4)) == "Point(x = 3, y = -4)"
    assert str(Size(800, 600)) == "Size(width = 800, height = 600)"
    quad = QuadPoints(Point(0, 0), Point(10, 0), Point(10, 5), Point(0, 5))
    assert str(quad) == (
        "QuadPoints(left_top = Point(x = 0, y = 0), right_top = Point(x = 10, y = 0), "
        "right_bottom = Point(x = 10, y = 5), left_bottom = Point(x = 0, y = 5))"
    )
    assert repr(Point(1, 2)).startswith("<velvane.geometry.Point object at 0x")


def test_quad_points_hands_out_new_equal_corners():
    corners = [Point(1, 2), Point(3, 4), Point(5, 6), Point(7, 8)]
    quad = QuadPoints(*corners)
    names = ["left_top", "right_top", "right_bottom", "left_bottom"]
    for name, corner in zip(names, corners):
        first, second = getattr(quad, name), getattr(quad, name)
        assert first == corner and first is not corner and first is not second
    with pytest.raises(TypeError):
        QuadPoints((1, 2), corners[1], corners[2], corners[3])


@pytest.mark.parametrize(
    "value, attribute", [(Point(1, 2), "x"), (Size(1, 2), "width"),
                         (QuadPoints(*[Point(0, 0)] * 4), "left_top"), (Point(1, 2), "z")],
)
def test_values_are_immutable(value, attribute):
    with pytest.raises(AttributeError):
        setattr(value, attribute, 5)


def test_docstrings():
    assert Point.__doc__ == "Represents a 2D point with x and y coordinates"
    assert Size.__doc__ == "Represents dimensions with width and height"
    assert QuadPoints.__doc__ == "Vertices of a quadrilateral"
    assert Point.__truediv__.__doc__.endswith("\nDivide two points\n")
    assert Size.__init__.__doc__.endswith(
        "Create size with specified dimensions\n\nArgs:\n    width (int): Width dimension\n"
        "    height (int): Height dimension\n\nRaises:\n"
        "    InvalidSizeError: If width or height are invalid\n"
    )
    assert Size.width.__doc__ == "Width dimension"
    assert QuadPoints.left_bottom.__doc__ == "Left bottom point"
