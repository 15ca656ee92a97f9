// The one place that picks a backend; the build defines which one is compiled in.
#include "platform.hpp"

#include <stdexcept>

#if defined(VELVANE_BACKEND_WINDOWS)
#include "windows/finder.hpp"
#elif defined(VELVANE_BACKEND_X11)
#include "x11/finder.hpp"
#endif

namespace velvane {

std::shared_ptr<core::Finder> get_finder() {
#if defined(VELVANE_BACKEND_WINDOWS)
    return std::make_shared<windows::FinderWindows>();
#elif defined(VELVANE_BACKEND_X11)
    return std::make_shared<x11::FinderX11>();
#else
    throw std::runtime_error("velvane was built without a window backend for this platform");
#endif
}

}  // namespace velvane
