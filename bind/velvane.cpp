// The module entry: the docstring, the two submodules, then every registration step in order.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "bind/bind.hpp"
#include "platform.hpp"

namespace py = pybind11;

PYBIND11_MODULE(velvane, m) {
    m.doc() =
        "Python bindings for velvane library\n\nThe velvane library solves the problem of working "
        "with a graphical shell on different operating systems.";
    auto geometry = m.def_submodule("geometry", "classes for work with geometry");
    auto exceptions = m.def_submodule("exceptions", "exception classes");

    // Each step can name in its signatures only the classes registered before it: Window
    // methods take and return geometry values, Finder methods return windows, and
    // get_finder returns a Finder.
    velvane::core::geometry::bind_geometry(geometry);
    velvane::core::exceptions::bind_exceptions(exceptions);
    velvane::core::bind_window(m);
    velvane::core::bind_finder(m);
    // NOTE: pybind11 looks numpy's C API up on first use and lets go of the interpreter lock
    // meanwhile; were that the first capture, another thread would run inside a call that
    // holds a connection mid-request. Looked up here, every capture holds the lock throughout.
    py::detail::npy_api::get();
    m.def("get_finder", &velvane::get_finder,
          "Get the window finder instance\n\nReturns:\n    Finder: Instance of window finder "
          "interface");
}
