// WindowKWin's screenshot, of the frame that getWindowInfo tells.
#include "core/geometry.hpp"
#include "core/screenshot.hpp"
#include "kwin/capture.hpp"
#include "kwin/window.hpp"

namespace velvane::kwin {

core::Screenshot WindowKWin::get_screenshot() {
    auto d = info();
    return capture_window(channel_->bus(), d.id, core::Size(d.width, d.height));
}

}  // namespace velvane::kwin
