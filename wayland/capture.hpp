// A window's own content through ext-image-copy-capture, read into shared memory.
#pragma once

#include <optional>

#include "core/screenshot.hpp"
#include "wayland/connection.hpp"
#include "wayland/geometry_source.hpp"
#include "wayland/toplevels.hpp"

namespace velvane::wayland {

// The window's content, placed in its frame when `placement` says where the frame is (the
// frame the compositor draws is black there), else the content alone. Throws
// WindowDoesNotValidException when the window closes meanwhile, std::runtime_error when the
// compositor refuses or does not answer, PermissionDeniedException when it offers no capture.
core::Screenshot capture(Connection& connection, const Toplevel& toplevel,
                         const std::optional<Placement>& placement);

}  // namespace velvane::wayland
