// Refusing what the window manager does not offer, naming it, or saying that none runs.
#pragma once

#include <string>

#include "x11/connection.hpp"

namespace velvane::x11 {

// Throws PermissionDeniedException: "Openbox does not support _NET_WM_STATE_ABOVE, so velvane
// cannot keep a window above the others there", or without an EWMH window manager "no EWMH
// window manager runs on the X server :1, so velvane cannot ... there". Naming the window
// manager costs a round trip, on this path only.
[[noreturn]] void refuse(const Connection& connection, const WmSupport& wm,
                         const std::string& operation, const std::string& needs);

}  // namespace velvane::x11
