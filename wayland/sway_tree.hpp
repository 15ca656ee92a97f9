// The views (client windows) in sway's layout tree, as get_tree describes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velvane::wayland {

struct SwayRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const SwayRect& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

struct SwayView {
    std::int64_t con_id = 0;
    // The ext-foreign-toplevel-list identifier of the window; empty when sway gives none.
    std::string foreign_toplevel_identifier;
    std::int64_t pid = 0;  // 0 when sway does not know it
    std::string title;
    std::string app_id;  // an XWayland window's class
    std::string shell;   // "xdg_shell" or "xwayland"
    // The frame in layout coordinates: title bar and borders included.
    SwayRect frame;
    // The window's own content, in layout coordinates. NOTE: sway derives it from the title bar
    // it last drew, so until the client has taken a change (a new view's first frame, a move or
    // resize) it may still overlap the title bar; the frame is right at once.
    SwayRect content;
    bool floating = false;
    bool focused = false;
    // What covers what: whether sway shows the view now (on a shown workspace, not behind a
    // tab; false where the tree does not say), whether it is fullscreen, the output and
    // workspace it is on, and its place among its workspace's floating containers, bottom
    // first (-1: tiled), which sway stacks in that order above the tiled ones.
    bool visible = false;
    bool fullscreen = false;
    std::string output;
    SwayRect output_rect;
    std::int64_t workspace = 0;
    int stack = -1;
};

// Every view under `tree`, most recently focused first: each container's children in the
// order of its "focus" list (sway's most recent first), depth first. Throws
// std::runtime_error naming the field when the tree does not have the expected shape.
std::vector<SwayView> views_in_focus_order(const nlohmann::json& tree);

}  // namespace velvane::wayland
