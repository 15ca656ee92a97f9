// The screenshot's type by name alone, for the headers that only pass one along (the Window
// interface and the backends' declarations). The whole type, and numpy's headers with it in the
// module, come from core/screenshot.hpp, which only the files that make a screenshot include.
#pragma once

#if !defined(VELVANE_PYTHON)
#error "VELVANE_PYTHON must be 1 or 0; link velvane_core or velvane_core_plain"
#endif

#if VELVANE_PYTHON

#include <pybind11/detail/pybind11_namespace_macros.h>

namespace PYBIND11_NAMESPACE {
template <typename T, int ExtraFlags>
class array_t;
}  // namespace PYBIND11_NAMESPACE

namespace velvane::core {

// numpy's NPY_ARRAY_FORCECAST, the flag array_t takes by default; core/screenshot.hpp checks
// that the two agree.
constexpr int kScreenshotFlags = 0x10;
using Screenshot = pybind11::array_t<unsigned char, kScreenshotFlags>;

}  // namespace velvane::core

#else

namespace velvane::core {

class RgbImage;
using Screenshot = RgbImage;

}  // namespace velvane::core

#endif
