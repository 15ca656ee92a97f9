// The four core error classes as Python exceptions deriving from Exception alone.
#include <pybind11/pybind11.h>

#include "bind/bind.hpp"
#include "core/exceptions.hpp"

namespace py = pybind11;

namespace velvane::core::exceptions {

// Without these translators pybind11's defaults would apply: ValueError for InvalidSizeException,
// RuntimeError for the other three. None of the four derives from another, so their registration
// order does not matter.
void bind_exceptions(py::module_& m) {
    // The Python message is what(): Size(0, 5) gives "Invalid width(0) or height(5)".
    py::register_exception<InvalidSizeException>(m, "InvalidSizeException", PyExc_Exception);
    py::register_exception<WindowDoesNotValidException>(m, "WindowDoesNotValidException",
                                                        PyExc_Exception);
    py::register_exception<WindowDoesNotFoundException>(m, "WindowDoesNotFoundException",
                                                        PyExc_Exception);
    py::register_exception<PermissionDeniedException>(m, "PermissionDeniedException",
                                                      PyExc_Exception);
}

}  // namespace velvane::core::exceptions
