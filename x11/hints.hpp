// Decoders for the geometry properties: frame extents and the size hints.
#pragma once

#include <cstdint>

#include "x11/property.hpp"

namespace velvane::x11 {

struct FrameExtents {
    std::int64_t left = 0;
    std::int64_t right = 0;
    std::int64_t top = 0;
    std::int64_t bottom = 0;
};

// _NET_FRAME_EXTENTS: four CARDINALs; anything else means no frame.
FrameExtents frame_extents(const PropertyView& view);

// The minimum and maximum sizes of WM_NORMAL_HINTS; 0 where the hints give none.
struct SizeLimits {
    std::int64_t min_width = 0;
    std::int64_t min_height = 0;
    std::int64_t max_width = 0;
    std::int64_t max_height = 0;
};

SizeLimits size_limits(const PropertyView& view);

// A rectangle in root coordinates, right and bottom exclusive.
struct Rect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
};

// The window's outer rectangle: its inside at (x, y) on the root, grown by its border
// and by the frame around it.
Rect outer_rect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                std::int64_t border, const FrameExtents& frame);

// The claimed extents, each cut to the room the frame really leaves on its side of the
// window: a client can write _NET_FRAME_EXTENTS on its own window, but cannot move the frame.
FrameExtents within_frame(const FrameExtents& claimed, const Rect& window_box, const Rect& frame_box);

bool is_zero(const FrameExtents& extents) noexcept;

// An int64 value clamped into int.
int to_int(std::int64_t value) noexcept;

}  // namespace velvane::x11
