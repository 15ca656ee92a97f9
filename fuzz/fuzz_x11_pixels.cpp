// libFuzzer target: connection setups with any pixmap formats and visuals, and rows of any
// bytes, through the X11 backend's choice of pixel format and its general conversion.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

#include "fuzz/input.hpp"
#include "fuzz/utf8.hpp"
#include "x11/pixels.hpp"

namespace velvane::fuzz {
namespace {

constexpr std::uint8_t kMaxFormats = 4, kMaxDepths = 3, kMaxVisuals = 3;
constexpr std::size_t kMaxWidth = 64;

// A block of exactly `size` bytes, so that any access past it is one ASan sees.
using Exact = std::unique_ptr<std::uint8_t[]>;

Exact exact_copy(const std::vector<std::uint8_t>& bytes) {
    Exact copy(new std::uint8_t[bytes.size()]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

template <class T>
void append(std::vector<std::uint8_t>& blob, const T& value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    blob.insert(blob.end(), bytes, bytes + sizeof value);
}

// What the setup is asked about; the setup's own fields take these values half the time,
// so that the formats velvane accepts come up as often as the ones it refuses.
struct Query {
    std::uint8_t depth;
    xcb_visualid_t visual;
};

std::uint8_t either(Input& input, std::uint8_t asked) {
    const std::uint8_t choice = input.byte();
    return choice < 128 ? asked : choice;
}

std::uint8_t usual_or_any(Input& input, std::initializer_list<std::uint8_t> usual) {
    const std::uint8_t choice = input.byte();
    return choice < 128 ? usual.begin()[choice % usual.size()] : choice;
}

void append_depth(Input& input, const Query& query, std::vector<std::uint8_t>& blob) {
    xcb_depth_t depth{};
    depth.depth = either(input, query.depth);
    depth.visuals_len = input.byte() % (kMaxVisuals + 1);
    append(blob, depth);
    for (int v = 0; v < depth.visuals_len; ++v) {
        xcb_visualtype_t visual{};
        visual.visual_id = either(input, static_cast<std::uint8_t>(query.visual));
        visual._class = input.byte() % 6;
        visual.red_mask = input.word();
        visual.green_mask = input.word();
        visual.blue_mask = input.word();
        append(blob, visual);
    }
}

// A setup laid out as the server sends it, with one screen; every count and value from
// the input.
std::vector<std::uint8_t> setup_from(Input& input, const Query& query) {
    xcb_setup_t setup{};
    setup.roots_len = 1;
    setup.pixmap_formats_len = input.byte() % (kMaxFormats + 1);
    setup.image_byte_order = input.byte() & 1;
    std::vector<std::uint8_t> blob;
    append(blob, setup);
    for (int i = 0; i < setup.pixmap_formats_len; ++i) {
        xcb_format_t format{};
        format.depth = either(input, query.depth);
        format.bits_per_pixel = usual_or_any(input, {8, 16, 24, 32});
        format.scanline_pad = usual_or_any(input, {8, 16, 32});
        append(blob, format);
    }
    xcb_screen_t screen{};
    screen.allowed_depths_len = input.byte() % (kMaxDepths + 1);
    append(blob, screen);
    for (int d = 0; d < screen.allowed_depths_len; ++d) append_depth(input, query, blob);
    return blob;
}

void check_conversion(const x11::PixelFormat& format, Input& input, std::size_t width) {
    const std::size_t stride = format.stride(width);
    if (stride * 8 < width * format.bits_per_pixel) fail("a row shorter than its pixels");
    if (width == 0) return;
    std::vector<std::uint8_t> row_bytes(stride, 0);
    const auto given = input.take(stride);
    std::memcpy(row_bytes.data(), given.data(), given.size());
    const Exact row = exact_copy(row_bytes);
    const Exact target(new std::uint8_t[width * 4]);
    x11::to_bgrx(format, row.get(), width, target.get());
    for (std::size_t x = 0; x < width; ++x) {
        if (target[4 * x + 3] != 0) fail("a converted pixel's fourth byte is not zero");
        if (format.is_bgrx() && std::memcmp(&target[4 * x], &row[4 * x], 3) != 0)
            fail("a blue-first pixel changed in conversion");
    }
}

}  // namespace
}  // namespace velvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velvane;
    fuzz::Input input(data, size);
    const fuzz::Query query{input.byte(), input.byte()};
    const std::size_t width = input.byte() % (fuzz::kMaxWidth + 1);
    const fuzz::Exact setup = fuzz::exact_copy(fuzz::setup_from(input, query));
    const auto format = x11::pixel_format(*reinterpret_cast<const xcb_setup_t*>(setup.get()),
                                          query.depth, query.visual);
    if (format) fuzz::check_conversion(*format, input, width);
    return 0;
}
