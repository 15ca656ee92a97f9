// Choosing the capture's format and laying the captured pixels into the frame-sized image.
#include "wayland/pixels.hpp"

#include <algorithm>
#include <cstring>

#include <wayland-client-protocol.h>

#include "core/image.hpp"

namespace velvane::wayland {
namespace {

// Copies one row into the blue-first layout of the shared conversion.
void copy_row(const unsigned char* source, unsigned char* target, std::size_t count, Layout layout) {
    if (layout == Layout::blue_first) {
        std::memcpy(target, source, count * 4);
        return;
    }
    for (std::size_t i = 0; i < count; ++i, source += 4, target += 4) {
        // Red and blue swap places: bytes 10, 20, 30 become 30, 20, 10. The fourth target byte
        // keeps the zero it was filled with.
        target[0] = source[2];
        target[1] = source[1];
        target[2] = source[0];
    }
}

}  // namespace

std::optional<Layout> layout_of(std::uint32_t shm_format) {
    switch (shm_format) {
        // The names read from the highest byte of a little-endian word down, so ARGB8888 has blue
        // first in memory.
        case WL_SHM_FORMAT_ARGB8888:
        case WL_SHM_FORMAT_XRGB8888: return Layout::blue_first;
        case WL_SHM_FORMAT_ABGR8888:
        case WL_SHM_FORMAT_XBGR8888: return Layout::red_first;
        default: return std::nullopt;
    }
}

std::optional<std::uint32_t> pick_format(const std::vector<std::uint32_t>& offered) {
    std::optional<std::uint32_t> picked;
    for (auto format : offered) {
        auto layout = layout_of(format);
        if (layout == Layout::blue_first) return format;
        // Only the first red-first format is kept, and the search goes on because a later
        // blue-first one still wins.
        if (layout && !picked) picked = format;
    }
    return picked;
}

core::Screenshot frame_image(const Pixels& pixels, const Canvas& canvas) {
    // rgb_image takes neither stride nor layout, so the buffer can go to it directly only when its
    // rows have no padding, blue comes first and it fills the image exactly.
    const bool whole = canvas.left == 0 && canvas.top == 0 && canvas.width == pixels.width &&
                       canvas.height == pixels.height && pixels.stride == pixels.width * 4 &&
                       pixels.layout == Layout::blue_first;
    if (whole) return core::rgb_image(pixels.bytes, pixels.width, pixels.height);
    std::vector<unsigned char> bgra(canvas.width * canvas.height * 4, 0);
    // The buffer's columns and rows that land inside the image.
    const long width = static_cast<long>(pixels.width), height = static_cast<long>(pixels.height);
    // A negative corner cuts the buffer's start: with left at -8, columns 0 to 7 are skipped and
    // column 8 lands at 0.
    const long first_column = std::max(0L, -canvas.left), first_row = std::max(0L, -canvas.top);
    // For an image 100 wide with left at 10, a buffer 200 wide ends at column 90, so column 89
    // fills the last place, 99.
    const long end_column = std::min(width, static_cast<long>(canvas.width) - canvas.left);
    const long end_row = std::min(height, static_cast<long>(canvas.height) - canvas.top);
    // The column test matters when the buffer lies wholly beside the image: a negative count cast
    // to size_t would become enormous.
    for (long row = first_row; row < end_row && first_column < end_column; ++row) {
        const auto* source = pixels.bytes + static_cast<std::size_t>(row) * pixels.stride +
                             static_cast<std::size_t>(first_column) * 4;
        // first_row and first_column keep both sums at zero or above, so the casts are exact.
        auto* target = bgra.data() +
                       (static_cast<std::size_t>(row + canvas.top) * canvas.width +
                        static_cast<std::size_t>(first_column + canvas.left)) * 4;
        copy_row(source, target, static_cast<std::size_t>(end_column - first_column), pixels.layout);
    }
    return core::rgb_image(bgra.data(), canvas.width, canvas.height);
}

}  // namespace velvane::wayland
