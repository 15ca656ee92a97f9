// Keeping the root's children between listings, and asking them again on news of a change.
#include "x11/root_tree.hpp"

#include "x11/connection.hpp"
#include "x11/requests.hpp"

namespace velvane::x11 {

// A listing reuses the kept children until an event marks them stale, and then sends QueryTree.
// RootChildren decides this twice: its constructor takes events and may ask early, and read()
// checks the queued events again if nothing was asked. A lost reply marks the tree stale, so the
// old children returned in that case are asked for again next time.
void RootTree::note(const xcb_generic_event_t& event) noexcept {
    switch (event.response_type & 0x7f) {
        case XCB_CREATE_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_REPARENT_NOTIFY:
        case XCB_CONFIGURE_NOTIFY:
        case XCB_CIRCULATE_NOTIFY:
            stale_ = true;
            break;
        default:
            break;
    }
}

void RootTree::keep(const xcb_query_tree_reply_t& tree) {
    const xcb_window_t* children = xcb_query_tree_children(&tree);
    children_.assign(children, children + xcb_query_tree_children_length(&tree));
}

RootChildren::RootChildren(Connection& connection) : tree_(connection.root_tree()) {
    connection.take_events();
    if (!connection.root_tree().stale()) return;
    connection.root_tree().asking();
    request_.emplace(query_tree(connection, connection.root()));
}

RootChildren::~RootChildren() {
    if (request_) tree_.lost();
}

const std::vector<xcb_window_t>& RootChildren::read(Connection& connection) {
    auto& tree = connection.root_tree();
    if (!request_) {
        connection.take_queued_events();
        if (!tree.stale()) return tree.children();
        tree.asking();
        request_.emplace(query_tree(connection, connection.root()));
    }
    auto reply = tolerate(connection, request_->answer());
    request_.reset();
    if (reply) {
        tree.keep(*reply);
    } else {
        tree.lost();
    }
    return tree.children();
}

}  // namespace velvane::x11
