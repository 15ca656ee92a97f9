// Point, Size and QuadPoints as immutable Python values, copied across the boundary.
#include <pybind11/pybind11.h>

#include "bind/bind.hpp"
#include "core/geometry.hpp"

namespace py = pybind11;

namespace velvane::core::geometry {
namespace {

// Results follow the C++ operators, not Python's numbers: Point(7, -7) / Point(2, 2) is Point(3,
// -3), and 2147483647 + 1 wraps to -2147483648. A zero component in the divisor throws
// std::invalid_argument, which pybind11 raises as ValueError. Only __eq__ is bound, since Python
// derives != from it.
void bind_point(py::module_& m) {
    py::class_<Point>(m, "Point", "Represents a 2D point with x and y coordinates")
        .def(py::init<int, int>(), py::arg("x"), py::arg("y"),
             "Create a point with specified coordinates\n\nArgs:\n    x (int): X coordinate\n"
             "    y (int): Y coordinate")
        .def("__add__", &Point::operator+, "Add two points")
        .def("__sub__", &Point::operator-, "Subtract two points")
        .def("__mul__", &Point::operator*, "Multiply two points")
        .def("__truediv__", &Point::operator/, "Divide two points")
        .def("__eq__", &Point::operator==, "Points is equal")
        .def("__str__", &Point::to_string, "To string")
        .def_property_readonly("x", &Point::get_x, "X coordinate")
        .def_property_readonly("y", &Point::get_y, "Y coordinate");
}

// The constructor throws before Python gets an object, so each Size seen there has both sides at
// least 1. Size(1, 1) is the smallest accepted; Size(0, 5) raises InvalidSizeException.
void bind_size(py::module_& m) {
    py::class_<Size>(m, "Size", "Represents dimensions with width and height")
        .def(py::init<int, int>(), py::arg("width"), py::arg("height"),
             "Create size with specified dimensions\n\nArgs:\n    width (int): Width dimension\n"
             "    height (int): Height dimension\n\nRaises:\n"
             "    InvalidSizeError: If width or height are invalid")
        .def("__str__", &Size::to_string, "To string")
        .def("__eq__", &Size::operator==, "Points is equal")
        .def_property_readonly("width", &Size::get_width, "Width dimension")
        .def_property_readonly("height", &Size::get_height, "Height dimension");
}

// The py::arg names must keep the constructor's clockwise order, because all four parameters are
// Points and a swap would still compile. The getters return copies, and with no __eq__ bound, two
// objects with equal corners compare unequal in Python.
void bind_quad_points(py::module_& m) {
    py::class_<QuadPoints>(m, "QuadPoints", "Vertices of a quadrilateral")
        .def(py::init<Point, Point, Point, Point>(), py::arg("left_top"), py::arg("right_top"),
             py::arg("right_bottom"), py::arg("left_bottom"),
             "QuadPoints constructor\n\nArgs:\n"
             "    left_top (velvane.geometry.Point): left top point\n"
             "    right_top (velvane.geometry.Point): right top point\n"
             "    right_bottom (velvane.geometry.Point): right bottom point\n"
             "    left_bottom (velvane.geometry.Point): left bottom point")
        .def("__str__", &QuadPoints::to_string, "To string")
        .def_property_readonly("left_top", &QuadPoints::get_left_top, "Left top point")
        .def_property_readonly("right_top", &QuadPoints::get_right_top, "Right top point")
        .def_property_readonly("right_bottom", &QuadPoints::get_right_bottom, "Right bottom point")
        .def_property_readonly("left_bottom", &QuadPoints::get_left_bottom, "Left bottom point");
}

}  // namespace

// Point goes before QuadPoints because pybind11 writes signatures into docstrings as methods are
// defined; an unregistered Point would appear there under its C++ name.
void bind_geometry(py::module_& m) {
    bind_point(m);
    bind_size(m);
    bind_quad_points(m);
}

}  // namespace velvane::core::geometry
