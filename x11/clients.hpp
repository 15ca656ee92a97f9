// The client windows of a desktop whose window manager speaks ICCCM alone.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

#include "x11/connection.hpp"

namespace velvane::x11 {

// A root child as the listing first met it: its window, and its WM_STATE if it carries one.
struct RootChild {
    xcb_window_t window;
    std::optional<std::uint32_t> state;
};

// The clients of the given root children (top-most first, none override-redirect or input
// only), in the same order: each child itself where it carries WM_STATE, else the first window
// below it that does, as ICCCM tells a window manager's frame from its client; children with
// no WM_STATE anywhere below them (the window manager's own windows) are left out, and so are
// clients the window manager has withdrawn (twm's hidden icon manager among them). Nothing
// when no child or window below carries WM_STATE: no window manager has managed a window
// here. One batch of requests a level of the tree, a few levels deep at most.
std::optional<std::vector<xcb_window_t>> clients_by_state(Connection& connection,
                                                          const std::vector<RootChild>& children);

}  // namespace velvane::x11
