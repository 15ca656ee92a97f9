// Ordering the managed windows by where X really stacks their top-level frames.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <xcb/xcb.h>

namespace velvane::x11 {

class Connection;

// The top-level frame of each managed window, learned by climbing the tree once and kept
// for the connection's life; entries of windows no longer listed are dropped.
class ClientFrames {
public:
    struct Entry {
        xcb_window_t frame = XCB_NONE;
        std::uint64_t listed = 0;  // the listing that last saw the window
    };

    std::unordered_map<xcb_window_t, Entry>& entries() noexcept { return entries_; }
    // Starts a listing; returns its number.
    std::uint64_t next_listing() noexcept { return ++listing_; }
    // Drops the windows the last listing did not see, once they are the larger part.
    void forget_unlisted(std::size_t listed);

private:
    std::unordered_map<xcb_window_t, Entry> entries_;
    std::uint64_t listing_ = 0;
};

// The managed windows `clients` (the window manager's order, bottom to top) top-most first,
// by the place of their frames among `root_children` (bottom to top, as QueryTree gives
// them). A remembered frame that is no longer a child of the root is learned again, one
// round trip per level for all such windows together. Windows whose frame cannot be placed
// (gone meanwhile) come last; they, and windows sharing one frame, keep the window manager's
// order among themselves.
std::vector<xcb_window_t> stack_by_frames(Connection& connection,
                                          const std::vector<xcb_window_t>& clients,
                                          const xcb_window_t* root_children, std::size_t count);

}  // namespace velvane::x11
