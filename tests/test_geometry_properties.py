"""Geometry values against a small reference model over the whole int32 range."""

import operator

import pytest
from hypothesis import example, given
from hypothesis import strategies as st

from velvane.exceptions import InvalidSizeException
from velvane.geometry import Point, Size

INT32 = st.integers(min_value=-(2**31), max_value=2**31 - 1)


def wrap(value):
    """Two's complement wrapping to 32 bits."""
    return (value + 2**31) % 2**32 - 2**31


def truncating_division(a, b):
    quotient = abs(a) // abs(b)
    return wrap(quotient if (a < 0) == (b < 0) else -quotient)


MODEL = {
    operator.add: lambda a, b: wrap(a + b),
    operator.sub: lambda a, b: wrap(a - b),
    operator.mul: lambda a, b: wrap(a * b),
}


@pytest.mark.parametrize("op", list(MODEL), ids=["add", "sub", "mul"])
@given(x1=INT32, y1=INT32, x2=INT32, y2=INT32)
def test_ring_operations_wrap_modulo_2_to_the_32(op, x1, y1, x2, y2):
    result = op(Point(x1, y1), Point(x2, y2))
    assert (result.x, result.y) == (MODEL[op](x1, x2), MODEL[op](y1, y2))


@given(x1=INT32, y1=INT32, x2=INT32, y2=INT32)
def test_division_truncates_or_rejects_a_zero_component(x1, y1, x2, y2):
    if x2 == 0 or y2 == 0:
        with pytest.raises(ValueError, match="^Division by zero in Point coordinates$"):
            Point(x1, y1) / Point(x2, y2)
    else:
        result = Point(x1, y1) / Point(x2, y2)
        assert (result.x, result.y) == (truncating_division(x1, x2), truncating_division(y1, y2))


@given(x=INT32, y=INT32, other_x=INT32, other_y=INT32)
def test_point_equality_and_text(x, y, other_x, other_y):
    assert Point(x, y) == Point(x, y)
    assert (Point(x, y) != Point(other_x, other_y)) == ((x, y) != (other_x, other_y))
    assert str(Point(x, y)) == f"Point(x = {x}, y = {y})"


@given(width=INT32, height=INT32)
@example(width=0, height=1)
@example(width=1, height=0)
def test_size_exists_exactly_when_both_sides_are_positive(width, height):
    if width >= 1 and height >= 1:
        size = Size(width, height)
        assert (size.width, size.height) == (width, height)
        assert str(size) == f"Size(width = {width}, height = {height})"
    else:
        with pytest.raises(InvalidSizeException) as caught:
            Size(width, height)
        assert str(caught.value) == f"Invalid width({width}) or height({height})"
