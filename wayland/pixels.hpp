// The shared-memory formats a capture is read in, and the frame-sized image made of one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/screenshot.hpp"

namespace velvane::wayland {

// The byte order of a four-byte pixel in memory; the fourth byte is never read.
enum class Layout { blue_first, red_first };

std::optional<Layout> layout_of(std::uint32_t shm_format);

// The format to capture in, of those the compositor offers: a blue-first one (converted by
// the shared conversion as it is), else a red-first one, else none.
std::optional<std::uint32_t> pick_format(const std::vector<std::uint32_t>& offered);

// A captured buffer: `height` rows of `stride` bytes.
struct Pixels {
    const unsigned char* bytes;
    std::size_t width, height, stride;
    Layout layout;
};

// Where the buffer sits in the image: the image's size, and the buffer's top-left corner in
// it. Pixels of the image the buffer does not cover are black; the buffer's pixels outside
// the image are cut off.
struct Canvas {
    std::size_t width, height;
    long left, top;
};

core::Screenshot frame_image(const Pixels& pixels, const Canvas& canvas);

}  // namespace velvane::wayland
