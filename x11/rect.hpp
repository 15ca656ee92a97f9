// Rectangles in root coordinates and the few things the backend asks of them.
#pragma once

#include <algorithm>
#include <cstdint>

namespace velvane::x11 {

// A rectangle in root coordinates, right and bottom exclusive.
struct Rect {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;

    std::int64_t width() const noexcept { return right - left; }
    std::int64_t height() const noexcept { return bottom - top; }
    bool empty() const noexcept { return right <= left || bottom <= top; }

    friend bool operator==(const Rect& a, const Rect& b) noexcept {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    friend bool operator!=(const Rect& a, const Rect& b) noexcept { return !(a == b); }
};

// Whether `inner` lies wholly within `outer`.
inline bool contains(const Rect& outer, const Rect& inner) noexcept {
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// What two rectangles share; empty() when they do not meet.
inline Rect intersection(const Rect& a, const Rect& b) noexcept {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

}  // namespace velvane::x11
