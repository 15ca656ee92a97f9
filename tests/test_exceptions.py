"""velvane.exceptions: four classes deriving from Exception alone, raised with their message."""

import pytest

import velvane
from velvane import exceptions
from velvane.geometry import Point, Size

NAMES = [
    "InvalidSizeException",
    "WindowDoesNotValidException",
    "WindowDoesNotFoundException",
    "PermissionDeniedException",
]


@pytest.mark.parametrize("name", NAMES)
def test_each_class_derives_from_exception_only(name):
    cls = getattr(exceptions, name)
    assert cls.__bases__ == (Exception,)
    assert cls.__module__ == "velvane.exceptions"
    assert not issubclass(cls, (RuntimeError, ValueError))


def test_permission_denied_can_be_raised_and_caught_by_python_code():
    with pytest.raises(exceptions.PermissionDeniedException, match="nope"):
        raise exceptions.PermissionDeniedException("nope")


def test_core_errors_reach_python_as_their_own_class():
    with pytest.raises(Exception) as caught:
        Size(0, 0)
    assert type(caught.value) is exceptions.InvalidSizeException
    assert caught.value.args == ("Invalid width(0) or height(0)",)
    with pytest.raises(ValueError) as division:
        Point(1, 1) / Point(0, 1)
    assert type(division.value) is ValueError


def test_module_lists_exactly_the_four_classes():
    assert sorted(n for n in dir(velvane.exceptions) if not n.startswith("_")) == sorted(NAMES)
