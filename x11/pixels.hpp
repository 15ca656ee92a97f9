// How a server lays out the pixels of an image, and turning them into blue-first 32-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <xcb/xcb.h>

namespace velvane::x11 {

struct PixelFormat {
    std::uint8_t bits_per_pixel = 0;
    std::uint8_t scanline_pad = 0;
    bool lsb_first = true;  // the server's image byte order
    std::uint32_t red_mask = 0;
    std::uint32_t green_mask = 0;
    std::uint32_t blue_mask = 0;

    // Bytes from one row to the next.
    std::size_t stride(std::size_t width) const noexcept;
    // Rows that are already (blue, green, red, unused): the layout of common 24- and 32-bit visuals.
    bool is_bgrx() const noexcept;
};

// The format of ZPixmap images of the given depth and visual; nothing when the server
// draws them through a colour map or in a layout velvane does not read.
std::optional<PixelFormat> pixel_format(const xcb_setup_t& setup, std::uint8_t depth,
                                        xcb_visualid_t visual);

// Converts `width` pixels of one row into (blue, green, red, 0) quadruples.
void to_bgrx(const PixelFormat& format, const std::uint8_t* row, std::size_t width,
             std::uint8_t* target) noexcept;

}  // namespace velvane::x11
