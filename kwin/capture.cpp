// Capture over KWin's ScreenShot2: not built yet on this branch; every call says so.
#include <stdexcept>
#include <string>

#include "core/screenshot.hpp"
#include "dbus/bus.hpp"

namespace velvane::kwin {

core::Screenshot capture_window(const dbus::Bus&, const std::string&, int, int) {
    throw std::runtime_error("velvane cannot capture KWin's windows yet");
}

}  // namespace velvane::kwin
