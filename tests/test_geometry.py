"""velvane.geometry as Python sees it: the binding's types, operators, text and immutability."""

import operator

import pytest

from velvane.geometry import Point, QuadPoints, Size

INT_MIN, INT_MAX = -(2**31), 2**31 - 1


def xy(point):
    return point.x, point.y


# The values are the C++ table's (tests/test_geometry.cpp) and the Hypothesis model's
# (tests/test_geometry_properties.py); how errors cross is tests/test_exceptions.py's.
@pytest.mark.parametrize(
    "op", [operator.add, operator.sub, operator.mul, operator.truediv],
    ids=["add", "sub", "mul", "div"],
)
def test_arithmetic_gives_a_new_point_and_leaves_the_operands(op):
    left, right = Point(6, 8), Point(2, 4)
    result = op(left, right)
    assert type(result) is Point
    assert (xy(left), xy(right)) == ((6, 8), (2, 4))


def test_comparisons():
    assert Size(2, 3) == Size(2, 3)
    assert Size(2, 3) != Size(3, 2)
    assert not (Size(2, 3) == Size(3, 2))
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


def test_text_forms_and_default_repr():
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
