// The root's children, kept between listings while the root's structure events say nothing
// changed.
#pragma once

#include <optional>
#include <vector>

#include <xcb/xcb.h>

#include "x11/reply.hpp"

namespace velvane::x11 {

class Connection;

// The root's children bottom to top, as the last QueryTree gave them. The connection hears
// the root's structure events from the moment it opens, and the server sends a reply after
// every event it generated before it handled the request: so once a reply of a listing has
// been read, any change made before the listing began has marked the tree stale.
class RootTree {
public:
    // Notes an event the connection read; a child created, destroyed, reparented, moved,
    // restacked or circulated makes the tree stale.
    void note(const xcb_generic_event_t& event) noexcept;
    bool stale() const noexcept { return stale_; }
    // The tree is being asked: events read from now on ask it again next time.
    void asking() noexcept { stale_ = false; }
    void keep(const xcb_query_tree_reply_t& tree);
    void lost() noexcept { stale_ = true; }
    const std::vector<xcb_window_t>& children() const noexcept { return children_; }

private:
    bool stale_ = true;
    std::vector<xcb_window_t> children_;
};

// The root's children for one call: asked along with the call's other requests when the tree
// is known to be stale, else read once the call's other answers are in (one more round trip
// only when they brought news of a change).
class RootChildren {
public:
    explicit RootChildren(Connection& connection);
    // A tree asked for and never read (the call ended early: the server did not answer in
    // time) is asked again by the next listing.
    ~RootChildren();
    RootChildren(const RootChildren&) = delete;
    RootChildren& operator=(const RootChildren&) = delete;
    // After at least one other answer of the call has been read.
    const std::vector<xcb_window_t>& read(Connection& connection);

private:
    RootTree& tree_;
    std::optional<Request<xcb_query_tree_reply_t, xcb_query_tree_cookie_t>> request_;
};

}  // namespace velvane::x11
