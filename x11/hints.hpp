// Decoders for the geometry properties: frame extents and the size hints.
#pragma once

#include <cstdint>

#include "x11/property.hpp"
#include "x11/rect.hpp"

namespace velvane::x11 {

struct FrameExtents {
    std::int64_t left = 0;
    std::int64_t right = 0;
    std::int64_t top = 0;
    std::int64_t bottom = 0;

    friend bool operator==(const FrameExtents& a, const FrameExtents& b) noexcept {
        return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
    }
    friend bool operator!=(const FrameExtents& a, const FrameExtents& b) noexcept { return !(a == b); }
};

// _NET_FRAME_EXTENTS: four CARDINALs; anything else means no frame.
FrameExtents frame_extents(const PropertyView& view);

// The minimum and maximum sizes of WM_NORMAL_HINTS; 0 where the hints give none.
struct SizeLimits {
    std::int64_t min_width = 0;
    std::int64_t min_height = 0;
    std::int64_t max_width = 0;
    std::int64_t max_height = 0;

    friend bool operator==(const SizeLimits& a, const SizeLimits& b) noexcept {
        return a.min_width == b.min_width && a.min_height == b.min_height &&
               a.max_width == b.max_width && a.max_height == b.max_height;
    }
};

SizeLimits size_limits(const PropertyView& view);

// The window's outer rectangle: its inside at (x, y) on the root, grown by its border
// and by the frame around it.
Rect outer_rect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                std::int64_t border, const FrameExtents& frame);

// The claimed extents, each cut to the room the frame really leaves on its side of the
// window: a client can write _NET_FRAME_EXTENTS on its own window, but cannot move the frame.
FrameExtents within_frame(const FrameExtents& claimed, const Rect& window_box, const Rect& frame_box);

// An int64 value clamped into int.
int to_int(std::int64_t value) noexcept;

}  // namespace velvane::x11
