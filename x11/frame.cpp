// The window's frame: its rectangle and decoration, and the top-level window that holds it.
#include "x11/frame.hpp"

#include <algorithm>

#include "x11/property.hpp"

namespace velvane::x11 {
namespace {

bool is_top(const Connection& connection, xcb_window_t parent) noexcept {
    return parent == connection.root() || parent == XCB_NONE;
}

}  // namespace

Rect root_child_box(const xcb_get_geometry_reply_t& geometry) noexcept {
    // A child of the root has its border's corner at (x, y) in root coordinates.
    std::int64_t border = geometry.border_width;
    return {geometry.x, geometry.y, geometry.x + geometry.width + 2 * border,
            geometry.y + geometry.height + 2 * border};
}

std::optional<TopLevel> climb_to_top_level(const Connection& connection, xcb_window_t from,
                                           xcb_window_t* from_parent) {
    for (xcb_window_t window = from;;) {
        auto tree_request = query_tree(connection, window);
        auto geometry_request = get_geometry(connection, window);
        auto attributes_request = get_attributes(connection, window);
        auto tree = tolerate(connection, tree_request.answer());
        auto geometry = tolerate(connection, geometry_request.answer());
        auto attributes = tolerate(connection, attributes_request.answer());
        if (!tree || !geometry || !attributes) return std::nullopt;
        if (from_parent && window == from) *from_parent = tree->parent;
        if (is_top(connection, tree->parent))
            return TopLevel{window, root_child_box(*geometry), geometry->depth, attributes->visual};
        window = tree->parent;
    }
}

FrameQuery::FrameQuery(Connection& connection, xcb_window_t window, FrameCache& frames, Need need)
    : window_(window),
      need_(need),
      frames_(frames),
      wm_(connection),
      geometry_(get_geometry(connection, window)),
      origin_(translate_to_root(connection, window)),
      extents_(get_property(connection, window, connection.atoms().net_frame_extents, 4)) {
    auto& remembered = remembered_;
    remembered.known = frames.load();
    xcb_window_t top = remembered.known.top;
    if (need == Need::top_level) {
        // The window's parent tells whether the remembered frame still holds it, or where to
        // climb from; the window's own attributes serve when it is its own top level.
        tree_.emplace(query_tree(connection, window));
        remembered.attributes.emplace(get_attributes(connection, top != XCB_NONE ? top : window));
        if (top != XCB_NONE && top != window) remembered.tree.emplace(query_tree(connection, top));
    }
    if (top != XCB_NONE && top != window) remembered.geometry.emplace(get_geometry(connection, top));
}

Rect FrameQuery::read(const Connection& connection) {
    wm_support_ = &wm_.read();
    auto geometry = expect(connection, geometry_.answer());
    auto origin = expect(connection, origin_.answer());
    auto extents = expect(connection, extents_.answer());
    if (!geometry || !origin) throw_gone();
    std::int64_t border = geometry->border_width;
    Rect window_box{origin->dst_x - border, origin->dst_y - border,
                    origin->dst_x + geometry->width + border, origin->dst_y + geometry->height + border};
    if (need_ == Need::top_level) find_top_level(connection, *geometry);
    FrameExtents frame =
        wm_support_->active ? frame_extents(view_of(extents.get())) : FrameExtents{};
    std::optional<Rect> frame_box;
    if (frame != FrameExtents{}) {
        frame_box = need_ == Need::top_level ? top_.box
                                             : outer_frame_box(connection, *geometry, window_box);
        frame = frame_box ? within_frame(frame, window_box, *frame_box) : FrameExtents{};
    } else if (!wm_support_->active) {
        // A window manager without EWMH announces no extents: the frame it put around the
        // window is the root's child that holds it (the window itself where none did).
        frame_box = need_ == Need::top_level ? top_.box
                                             : outer_frame_box(connection, *geometry, window_box);
        if (frame_box && contains(*frame_box, window_box))
            frame = {window_box.left - frame_box->left, frame_box->right - window_box.right,
                     window_box.top - frame_box->top, frame_box->bottom - window_box.bottom};
    }
    decoration_ = {frame.left + border, frame.right + border, frame.top + border, frame.bottom + border};
    if (frame_box && !contains(*frame_box, window_box) && is_shaded(connection)) return *frame_box;
    return outer_rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height, border, frame);
}

// A frame still around the window is still the window's: window managers keep a window in
// one frame, and take it out only to destroy the frame or move the window.
std::optional<Rect> FrameQuery::outer_frame_box(const Connection& connection,
                                                const xcb_get_geometry_reply_t& geometry,
                                                const Rect& window_box) {
    const auto& known = remembered_.known;
    if (known.top == window_) {
        Rect box = root_child_box(geometry);
        if (contains(box, window_box)) return box;
    } else if (remembered_.geometry) {
        auto frame = tolerate(connection, remembered_.geometry->answer());
        if (frame && contains(root_child_box(*frame), window_box)) return root_child_box(*frame);
    }
    xcb_window_t parent = XCB_NONE;
    auto top = climb_to_top_level(connection, window_, &parent);
    if (!top) return std::nullopt;
    frames_.store({top->window, parent});
    return top->box;
}

// The remembered frame holds the window while the window keeps the parent it had then and
// the frame is still a child of the root: a shaded frame need not reach around the window.
void FrameQuery::find_top_level(const Connection& connection, const xcb_get_geometry_reply_t& geometry) {
    auto tree = expect(connection, tree_->answer());
    if (!tree) throw_gone();
    xcb_window_t parent = tree->parent;
    auto& remembered = remembered_;
    auto attributes = tolerate(connection, remembered.attributes->answer());
    if (remembered.tree) {
        auto frame_tree = tolerate(connection, remembered.tree->answer());
        auto frame = tolerate(connection, remembered.geometry->answer());
        if (attributes && frame_tree && frame && is_top(connection, frame_tree->parent) &&
            parent == remembered.known.parent) {
            top_ = {remembered.known.top, root_child_box(*frame), frame->depth, attributes->visual};
            return;
        }
    } else if (attributes && is_top(connection, parent)) {
        top_ = {window_, root_child_box(geometry), geometry.depth, attributes->visual};
        frames_.store({window_, parent});
        return;
    }
    auto top = climb_to_top_level(connection, is_top(connection, parent) ? window_ : parent);
    if (!top) throw_gone();
    top_ = *top;
    frames_.store({top->window, parent});
}

// NOTE: openbox and icewm shade a window by shrinking its frame to the title bar and
// leaving the window where it was, outside the frame; what the screen shows is the frame.
// Asked only of a window outside its frame, so the usual read stays one round trip.
bool FrameQuery::is_shaded(const Connection& connection) const {
    const auto& atoms = connection.atoms();
    auto request = get_property(connection, window_, atoms.net_wm_state, kStateWords);
    auto states = items32(view_of(expect(connection, request.answer()).get()), XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), atoms.net_wm_state_shaded) != states.end();
}

}  // namespace velvane::x11
