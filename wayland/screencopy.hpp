// A window's pixels as its output shows them (wlr-screencopy), for a compositor that gives no
// capture of a window's own content.
#pragma once

#include "core/screenshot.hpp"
#include "wayland/connection.hpp"
#include "wayland/geometry_source.hpp"
#include "wayland/toplevels.hpp"

namespace velvane::wayland {

// The window's content as the output shows it, laid into its frame as a capture of its own
// content is. Raises PermissionDeniedException where `shown` says the window is not shown
// whole (the output's pixels there are another window's), and when it was covered or moved
// while copied; std::runtime_error when the compositor refuses or does not answer;
// WindowDoesNotValidException when the window closes meanwhile.
core::Screenshot capture_shown(Connection& connection, const Toplevel& toplevel,
                               const Exposure& shown);

}  // namespace velvane::wayland
