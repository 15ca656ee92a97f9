// The top-level frame a window manager put around a window, found by climbing the tree once
// and remembered, so that later reads ask its geometry inside their own batch of requests.
#pragma once

#include <optional>

#include <xcb/xcb.h>

#include "x11/connection.hpp"
#include "x11/hints.hpp"

namespace velvane::x11 {

// The last frame seen around one window. It is only a hint: a reader that finds the window
// outside it, or the frame gone, climbs the tree again.
// A plain value: every call into velvane holds the interpreter lock (the module releases it
// nowhere and does not declare itself free of it), so the calls on one window never overlap.
class FrameCache {
public:
    xcb_window_t load() const noexcept { return frame_; }
    void store(xcb_window_t frame) noexcept { frame_ = frame; }

private:
    xcb_window_t frame_ = XCB_NONE;
};

// Whether `inner` lies wholly within `outer`.
bool contains(const Rect& outer, const Rect& inner) noexcept;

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
