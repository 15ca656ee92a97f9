// The raw pixels KWin writes for a window: which QImage formats velvane reads, the bounds a
// description must keep, and the frame-sized RGB image made of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/geometry.hpp"
#include "core/screenshot.hpp"
#include "kwin/screenshot_call.hpp"

namespace velvane::kwin {

// The byte order of a four-byte pixel in memory; the fourth byte is never read.
enum class Layout { blue_first, red_first };

// The layout of a QImage::Format number, none for a format velvane does not read.
std::optional<Layout> layout_of(std::uint32_t qimage_format) noexcept;

// The number of bytes the pipe carries for `image` (stride times height), once the description
// is one velvane reads: a known format, sides of 1 to 32768 pixels, a stride of at least a
// row's pixels and at most 4 KiB more, 1 GiB in all. Throws std::runtime_error naming what is
// out of bounds.
std::size_t byte_count(const ImageDescription& image);

// The (frame height, frame width, 3) image of `bytes` (byte_count(image) of them). An image of
// the frame's size is taken as it is; one of the frame's size times the reply's scale (a HiDPI
// output) is sampled down to it; one up to 2 pixels off in a side (rounding of a fractional
// scale) is cut or padded with black at its right and bottom. Any other size throws
// std::runtime_error: the window changed size between the caller's reading and the capture.
core::Screenshot frame_image(const unsigned char* bytes, const ImageDescription& image,
                             core::Size frame);

}  // namespace velvane::kwin
