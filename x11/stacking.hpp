// Ordering the managed windows by where X really stacks their top-level frames.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <xcb/xcb.h>

#include "x11/frame_cache.hpp"

namespace velvane::x11 {

class Connection;

// The top-level frame of each managed window, learned by climbing the tree once and kept
// for the connection's life; entries of windows no longer listed are dropped. The last
// ordering is kept with the lists it came from: while neither changes, it is the answer.
class ClientFrames {
public:
    struct Entry {
        KnownFrame frame;
        std::uint64_t listed = 0;  // the listing that last saw the window
    };

    std::unordered_map<xcb_window_t, Entry>& entries() noexcept { return entries_; }
    // Where the listing last saw the window's frame; nothing known when it did not.
    KnownFrame known(xcb_window_t window) const;
    // Starts a listing; returns its number.
    std::uint64_t next_listing() noexcept { return ++listing_; }
    // Drops the windows the last listing did not see, once they are the larger part.
    void forget_unlisted(std::size_t listed);

    // The last ordering when it came from these same lists, else null.
    const std::vector<xcb_window_t>* last(const std::vector<xcb_window_t>& clients,
                                          const xcb_window_t* root_children,
                                          std::size_t count) const;
    void keep(const std::vector<xcb_window_t>& clients, const xcb_window_t* root_children,
              std::size_t count, const std::vector<xcb_window_t>& stacked);
    void drop_last() noexcept { last_valid_ = false; }

private:
    std::unordered_map<xcb_window_t, Entry> entries_;
    std::uint64_t listing_ = 0;
    bool last_valid_ = false;
    std::vector<xcb_window_t> last_clients_;
    std::vector<xcb_window_t> last_children_;
    std::vector<xcb_window_t> last_stacked_;
};

// A window whose frame is not among the root's children.
constexpr std::size_t kUnplaced = static_cast<std::size_t>(-1);

// `clients` (the window manager's order, bottom to top) top-most first by `places`, each
// window's frame's index among the root's children. Windows without a place come last;
// windows of one place (one frame), and those without one, keep the manager's order.
std::vector<xcb_window_t> top_most_first(const std::vector<xcb_window_t>& clients,
                                         std::vector<std::size_t> places);

// The managed windows `clients` (the window manager's order, bottom to top) top-most first,
// by the place of their frames among `root_children` (bottom to top, as QueryTree gives
// them). A remembered frame that is no longer a child of the root is learned again, one
// round trip per level for all such windows together; then ordered as top_most_first does.
std::vector<xcb_window_t> stack_by_frames(Connection& connection,
                                          const std::vector<xcb_window_t>& clients,
                                          const xcb_window_t* root_children, std::size_t count);

}  // namespace velvane::x11
