// Climbing from a window to the child of the root that holds it.
#include "x11/frame.hpp"

#include "x11/requests.hpp"

namespace velvane::x11 {

bool contains(const Rect& outer, const Rect& inner) noexcept {
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

Rect root_child_box(const xcb_get_geometry_reply_t& geometry) noexcept {
    // A child of the root has its border's corner at (x, y) in root coordinates.
    std::int64_t border = geometry.border_width;
    return {geometry.x, geometry.y, geometry.x + geometry.width + 2 * border,
            geometry.y + geometry.height + 2 * border};
}

std::optional<TopLevel> climb_to_top_level(const Connection& connection, xcb_window_t window) {
    for (;;) {
        auto tree_request = query_tree(connection, window);
        auto geometry_request = get_geometry(connection, window);
        auto tree = tolerate(connection, tree_request.answer());
        auto geometry = tolerate(connection, geometry_request.answer());
        if (!tree || !geometry) return std::nullopt;
        if (tree->parent == connection.root() || tree->parent == XCB_NONE)
            return TopLevel{window, root_child_box(*geometry)};
        window = tree->parent;
    }
}

}  // namespace velvane::x11
