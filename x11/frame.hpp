// The top-level frame a window manager put around a window, found by climbing the tree once
// and remembered, so that later reads confirm it inside their own batch of requests.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include <xcb/xcb.h>

#include "x11/connection.hpp"
#include "x11/hints.hpp"

namespace velvane::x11 {

// The last frame seen around one window, and the parent it was reached through. It is only
// a hint: a reader trusts it while the window's parent is still the same.
class FrameCache {
public:
    struct Entry {
        xcb_window_t parent = XCB_NONE;
        xcb_window_t frame = XCB_NONE;
    };

    Entry load() const noexcept;
    void store(Entry entry) noexcept;

private:
    // One word, so threads sharing a window never see half of an update.
    std::atomic<std::uint64_t> packed_{0};
};

// A child of the root's border box in root coordinates, from its geometry.
Rect root_child_box(const xcb_get_geometry_reply_t& geometry) noexcept;

// The child of the root that holds `window` (possibly `window` itself), and its border box;
// one round trip per level. Empty when a level has gone on the way: the tree is changing.
struct TopLevel {
    xcb_window_t window = XCB_NONE;
    Rect box;
};
std::optional<TopLevel> climb_to_top_level(const Connection& connection, xcb_window_t window);

}  // namespace velvane::x11
