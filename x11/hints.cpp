// Frame extents, size limits and the outer rectangle built from them.
#include "x11/hints.hpp"

#include <algorithm>
#include <limits>
#include <vector>

namespace velvane::x11 {
namespace {

// Frames wider than the protocol's largest window are not believed.
constexpr std::int64_t kLargestExtent = 65535;

// Flags of WM_SIZE_HINTS and the items that follow them.
constexpr std::uint32_t kMinSizeFlag = 1u << 4;
constexpr std::uint32_t kMaxSizeFlag = 1u << 5;
// Items 5 to 8 are minimum width, minimum height, maximum width and maximum height; the middle two
// are reached as kMinWidthItem + 1 and + 2.
constexpr std::size_t kMinWidthItem = 5;
constexpr std::size_t kMaxHeightItem = 8;

// Size hints are signed, but items32 hands them out unsigned: 0xFFFFFFFF is -1 here and becomes 0,
// the value SizeLimits uses for no limit.
std::int64_t positive(std::uint32_t item) {
    auto value = static_cast<std::int32_t>(item);
    return value > 0 ? value : 0;
}

}  // namespace

FrameExtents frame_extents(const PropertyView& view) {
    auto items = items32(view, XCB_ATOM_CARDINAL);
    // Also taken for an absent property or one of another type, for which items32 returns no
    // items. Items past the fourth are ignored.
    if (items.size() < 4) return {};
    // One oversized extent discards all four. The comparison runs in 64 bits, so an item of
    // 0xFFFFFFFF counts as huge, not as -1.
    if (std::any_of(items.begin(), items.begin() + 4,
                    [](std::uint32_t item) { return item > kLargestExtent; }))
        return {};
    return {items[0], items[1], items[2], items[3]};
}

SizeLimits size_limits(const PropertyView& view) {
    auto items = items32(view, XCB_ATOM_WM_SIZE_HINTS);
    // Item 8 is the highest one read, so nine items are required even when only the minimum size
    // is flagged.
    if (items.size() <= kMaxHeightItem) return {};
    SizeLimits limits;
    if (items[0] & kMinSizeFlag) {
        limits.min_width = positive(items[kMinWidthItem]);
        limits.min_height = positive(items[kMinWidthItem + 1]);
    }
    if (items[0] & kMaxSizeFlag) {
        limits.max_width = positive(items[kMinWidthItem + 2]);
        limits.max_height = positive(items[kMaxHeightItem]);
    }
    return limits;
}

Rect outer_rect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                std::int64_t border, const FrameExtents& frame) {
    // With x = 100, width = 200, a border of 1 and 4 on each side of the frame, left is 95 and
    // right is 305, one past the last column.
    Rect rect;
    rect.left = x - border - frame.left;
    rect.top = y - border - frame.top;
    rect.right = x + width + border + frame.right;
    rect.bottom = y + height + border + frame.bottom;
    return rect;
}

FrameExtents within_frame(const FrameExtents& claimed, const Rect& window_box, const Rect& frame_box) {
    auto room = [](std::int64_t extent, std::int64_t space) {
        // The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow. A claimed 50 with the window at 104 and the frame at 100 is cut to 4.
        return std::clamp<std::int64_t>(extent, 0, std::max<std::int64_t>(space, 0));
    };
    return {room(claimed.left, window_box.left - frame_box.left),
            room(claimed.right, frame_box.right - window_box.right),
            room(claimed.top, window_box.top - frame_box.top),
            room(claimed.bottom, frame_box.bottom - window_box.bottom)};
}

int to_int(std::int64_t value) noexcept {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

}  // namespace velvane::x11
