// WindowWayland's screenshot, laid out where the geometry source places the window.
#include <optional>

#include "wayland/capture.hpp"
#include "wayland/window.hpp"

namespace velvane::wayland {

core::Screenshot WindowWayland::get_screenshot() {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    auto* source = connection_->geometry();
    std::optional<Placement> where;
    if (source) where = source->placement(*toplevel_);
    return capture(*connection_, *toplevel_, where);
}

}  // namespace velvane::wayland
