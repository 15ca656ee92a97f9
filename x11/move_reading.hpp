// Where a window manager puts a frame asked to move to a point: EWMH lets it take the point
// as the frame's corner or as the client's, and window managers differ.
#pragma once

#include <cstdint>
#include <optional>

#include "x11/hints.hpp"

namespace velvane::x11 {

struct MoveReading {
    enum class Kind {
        frame,   // the frame's corner goes to the point
        client,  // the client's corner does: the frame lands off by the decoration
        offset,  // the frame lands off by the same few pixels for every window
    };
    Kind kind = Kind::frame;
    std::int64_t dx = 0, dy = 0;  // for Kind::offset: where it landed less where it was asked

    // The point to ask for, so that the frame's corner lands at (x, y).
    std::int64_t ask_x(std::int64_t x, const FrameExtents& decoration) const noexcept {
        return kind == Kind::client ? x + decoration.left : kind == Kind::offset ? x - dx : x;
    }
    std::int64_t ask_y(std::int64_t y, const FrameExtents& decoration) const noexcept {
        return kind == Kind::client ? y + decoration.top : kind == Kind::offset ? y - dy : y;
    }

    // The reading that explains a frame asked to (x, y) landing at (left, top), or none where
    // nothing does (a window manager that kept the frame on the screen, say).
    static std::optional<MoveReading> learnt(std::int64_t x, std::int64_t y, std::int64_t left,
                                             std::int64_t top, const FrameExtents& decoration) noexcept {
        if (left == x && top == y) return MoveReading{};
        if (left == x - decoration.left && top == y - decoration.top)
            return MoveReading{Kind::client};
        // A frame placed by its inside, within its border: the same small amount both ways.
        const std::int64_t dx = left - x, dy = top - y;
        if (dx == dy && dx != 0 && -dx <= decoration.left && -dy <= decoration.top)
            return MoveReading{Kind::offset, dx, dy};
        return std::nullopt;
    }
};

}  // namespace velvane::x11
