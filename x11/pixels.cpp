// Pixel formats from the connection setup, and the general conversion of any true-colour layout.
#include "x11/pixels.hpp"

namespace velvane::x11 {
namespace {

// Searches each screen, but only under the given depth: an id listed under another depth is not
// found. The result points into the setup and lives only as long as it does.
const xcb_visualtype_t* visual_of(const xcb_setup_t& setup, std::uint8_t depth, xcb_visualid_t id) {
    for (auto screens = xcb_setup_roots_iterator(&setup); screens.rem > 0; xcb_screen_next(&screens))
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem > 0;
             xcb_depth_next(&depths)) {
            if (depths.data->depth != depth) continue;
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
                 xcb_visualtype_next(&visuals))
                if (visuals.data->visual_id == id) return visuals.data;
        }
    return nullptr;
}

// Like visual_of, returns a pointer into the setup, or null when the server lists no format for
// the depth.
const xcb_format_t* format_of(const xcb_setup_t& setup, std::uint8_t depth) {
    const xcb_format_t* formats = xcb_setup_pixmap_formats(&setup);
    for (int i = 0; i < xcb_setup_pixmap_formats_length(&setup); ++i)
        if (formats[i].depth == depth) return &formats[i];
    return nullptr;
}

// A channel's bits scaled to 8 bits.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
    // __builtin_ctz is undefined for 0, and a mask without bits would make the last line divide by
    // zero.
    if (mask == 0) return 0;
    int shift = __builtin_ctz(mask);
    int bits = __builtin_popcount(mask);
    std::uint32_t value = (pixel & mask) >> shift;
    // Wider channels lose their low bits: 1023 of a 10-bit channel becomes 255.
    if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
    // Narrower channels are stretched so that their largest value becomes 255: with 5 bits, 31
    // gives 255 and 16 gives 131.
    return static_cast<std::uint8_t>(value * 255u / ((1u << bits) - 1u));
}

// Builds the pixel from its most significant byte down, whatever the byte order of this machine:
// the bytes 0x34, 0x12 give 0x1234 when lsb_first is set. At most four bytes fit.
std::uint32_t pixel_at(const std::uint8_t* bytes, int count, bool lsb_first) {
    std::uint32_t pixel = 0;
    for (int i = 0; i < count; ++i) {
        int index = lsb_first ? count - 1 - i : i;
        pixel = (pixel << 8) | bytes[index];
    }
    return pixel;
}

}  // namespace

std::size_t PixelFormat::stride(std::size_t width) const noexcept {
    std::size_t bits = width * bits_per_pixel;
    std::size_t pad = scanline_pad ? scanline_pad : 8;
    // Rounds the row up to a whole number of pads: 5 pixels of 24 bits are 120 bits, which a pad
    // of 32 makes 128 bits, or 16 bytes.
    return (bits + pad - 1) / pad * pad / 8;
}

bool PixelFormat::is_bgrx() const noexcept {
    return bits_per_pixel == 32 && lsb_first && red_mask == 0xFF0000 && green_mask == 0xFF00 &&
           blue_mask == 0xFF;
}

std::optional<PixelFormat> pixel_format(const xcb_setup_t& setup, std::uint8_t depth,
                                        xcb_visualid_t visual) {
    const auto* type = visual_of(setup, depth, visual);
    const auto* format = format_of(setup, depth);
    if (!type || !format) return std::nullopt;
    // The channel masks have a meaning only for these two visual classes.
    if (type->_class != XCB_VISUAL_CLASS_TRUE_COLOR && type->_class != XCB_VISUAL_CLASS_DIRECT_COLOR)
        return std::nullopt;
    int bits = format->bits_per_pixel;
    // to_bgrx steps by whole bytes and pixel_at gathers them in 32 bits, so packed formats of 1 or
    // 4 bits per pixel are refused.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
    return PixelFormat{format->bits_per_pixel, format->scanline_pad,
                       setup.image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST, type->red_mask,
                       type->green_mask, type->blue_mask};
}

void to_bgrx(const PixelFormat& format, const std::uint8_t* row, std::size_t width,
             std::uint8_t* target) noexcept {
    // Only the pixels are read, not the padding at the row's end. The target needs width * 4
    // bytes.
    int bytes = format.bits_per_pixel / 8;
    for (std::size_t x = 0; x < width; ++x, row += bytes, target += 4) {
        std::uint32_t pixel = pixel_at(row, bytes, format.lsb_first);
        target[0] = channel(pixel, format.blue_mask);
        target[1] = channel(pixel, format.green_mask);
        target[2] = channel(pixel, format.red_mask);
        target[3] = 0;
    }
}

}  // namespace velvane::x11
