// The registration steps the module entry runs, in the order it runs them.
#pragma once

#include <pybind11/pybind11.h>

namespace velvane::core::geometry {
void bind_geometry(pybind11::module_& m);
}

namespace velvane::core::exceptions {
void bind_exceptions(pybind11::module_& m);
}

namespace velvane::core {
void bind_window(pybind11::module_& m);
void bind_finder(pybind11::module_& m);
}  // namespace velvane::core
