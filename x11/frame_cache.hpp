// What is remembered of the top-level frame around a window, by the window and by the listing.
#pragma once

#include <xcb/xcb.h>

namespace velvane::x11 {

// What a climb learnt about a window's place in the tree.
struct KnownFrame {
    xcb_window_t top = XCB_NONE;     // the child of the root that holds the window
    xcb_window_t parent = XCB_NONE;  // the window's parent then; XCB_NONE when not known
};

// The last frame seen around one window. It is only a hint: a reader that finds the frame
// gone, or no longer holding the window, climbs the tree again.
// A plain value: every call into velvane holds the interpreter lock (the module releases it
// nowhere and does not declare itself free of it), so the calls on one window never overlap.
class FrameCache {
public:
    FrameCache() = default;
    explicit FrameCache(const KnownFrame& known) noexcept : known_(known) {}
    const KnownFrame& load() const noexcept { return known_; }
    void store(const KnownFrame& known) noexcept { known_ = known; }

private:
    KnownFrame known_;
};

}  // namespace velvane::x11
