// What covers a view: sway shows fullscreen views above all, floating ones above tiled ones,
// and a workspace's floating containers in their order, the last on top.
#include "wayland/sway_cover.hpp"

#include <algorithm>
#include <cstdint>

namespace velvane::wayland {
namespace {

// Edges that only touch do not overlap: spans 0 to 100 and 100 to 200 give left = right = 100, and
// the strict comparison fails.
bool overlap(const SwayRect& a, const SwayRect& b) {
    const std::int64_t left = std::max<std::int64_t>(a.x, b.x);
    // Widened before adding, so a corner near 2^31 - 1 plus a width does not overflow.
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
    const std::int64_t top = std::max<std::int64_t>(a.y, b.y);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
    return left < right && top < bottom;
}

// Shared edges count as inside, so a frame that exactly fills its output passes.
bool within(const SwayRect& inner, const SwayRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           std::int64_t{inner.x} + inner.width <= std::int64_t{outer.x} + outer.width &&
           std::int64_t{inner.y} + inner.height <= std::int64_t{outer.y} + outer.height;
}

// The order of the tests decides: a fullscreen view is covered by nothing, not even another
// fullscreen one, and stack numbers are compared only within one workspace. Equal numbers cover
// neither way.
bool above(const SwayView& other, const SwayView& view) {
    if (view.fullscreen) return false;
    if (other.fullscreen) return true;
    if (other.workspace != view.workspace) return false;
    return other.stack > view.stack;
}

}  // namespace

// The first reason found is returned; capture_shown copies only when it is empty.
std::string why_hidden(const SwayView& view, const std::vector<SwayView>& views) {
    if (!view.visible)
        return "sway does not show it now (it is on a workspace not shown, in the scratchpad, "
               "behind a tab or behind a fullscreen window)";
    if (view.output.empty() || !within(view.frame, view.output_rect))
        return "it is not wholly on one output";
    for (const SwayView& other : views) {
        if (other.con_id == view.con_id || !other.visible || other.output != view.output) continue;
        if (above(other, view) && overlap(other.frame, view.frame))
            return "another window covers part of it";
    }
    return "";
}

}  // namespace velvane::wayland
