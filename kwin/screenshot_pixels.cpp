// Checking KWin's description of the pixels, and fitting them to the window's frame.
#include "kwin/screenshot_pixels.hpp"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/exceptions.hpp"
#include "core/image.hpp"

namespace velvane::kwin {
namespace {

constexpr std::uint32_t kMaxSide = 32768;
constexpr std::size_t kMaxRowPadding = 4096;
constexpr std::size_t kMaxBytes = std::size_t{1} << 30;
// How far a side may be off the frame's and still be the same window: the rounding of a
// fractional scale, on each edge.
constexpr long kRoundingSlack = 2;

// QImage::Format numbers (Qt's qimage.h), stable across Qt 5 and 6.
enum QImageFormat : std::uint32_t {
    Format_RGB32 = 4,
    Format_ARGB32 = 5,
    Format_ARGB32_Premultiplied = 6,
    Format_RGBX8888 = 16,
    Format_RGBA8888 = 17,
    Format_RGBA8888_Premultiplied = 18,
};

std::string size_text(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// For each of the frame's `target` positions, the image's position it shows, or -1 for none.
std::vector<long> sample_map(long target, long source, bool scaled) {
    std::vector<long> map(static_cast<std::size_t>(target));
    for (long i = 0; i < target; ++i) {
        long from = scaled ? static_cast<long>((static_cast<double>(i) + 0.5) *
                                               static_cast<double>(source) / static_cast<double>(target))
                           : i;
        if (scaled && from >= source) from = source - 1;
        map[static_cast<std::size_t>(i)] = from < source ? from : -1;
    }
    return map;
}

bool near(long side, long wanted) { return std::labs(side - wanted) <= kRoundingSlack; }

// Whether the image shows the frame enlarged by the output's scale.
bool is_scaled(const ImageDescription& image, long width, long height) {
    if (!(image.scale > 1.0) || image.scale > 16.0) return false;
    return near(static_cast<long>(image.width), std::lround(static_cast<double>(width) * image.scale)) &&
           near(static_cast<long>(image.height), std::lround(static_cast<double>(height) * image.scale));
}

// One pixel as (red, green, blue).
void copy_pixel(const unsigned char* source, unsigned char* target, Layout layout) {
    const bool blue_first = layout == Layout::blue_first;
    target[0] = source[blue_first ? 2 : 0];
    target[1] = source[1];
    target[2] = source[blue_first ? 0 : 2];
}

// `count` pixels side by side as (red, green, blue): the shared conversion for blue-first ones.
void convert_run(const unsigned char* source, unsigned char* target, std::size_t count, Layout layout) {
    if (layout == Layout::blue_first) {
        core::bgra_to_rgb(source, target, count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i, source += 4, target += 3) copy_pixel(source, target, layout);
}

}  // namespace

std::optional<Layout> layout_of(std::uint32_t qimage_format) noexcept {
    switch (qimage_format) {
        // 0xAARRGGBB words, which a little-endian machine stores blue first.
        case Format_RGB32:
        case Format_ARGB32:
        case Format_ARGB32_Premultiplied: return Layout::blue_first;
        // Bytes in the order of the name, on any machine.
        case Format_RGBX8888:
        case Format_RGBA8888:
        case Format_RGBA8888_Premultiplied: return Layout::red_first;
        default: return std::nullopt;
    }
}

std::size_t byte_count(const ImageDescription& image) {
    if (!layout_of(image.format))
        throw std::runtime_error("KWin wrote the window's image in QImage format " +
                                 std::to_string(image.format) +
                                 ", which velvane does not read (it reads 32-bit RGB and ARGB ones)");
    if (image.width < 1 || image.height < 1 || image.width > kMaxSide || image.height > kMaxSide)
        throw std::runtime_error("KWin described the window's image as " +
                                 size_text(image.width, image.height) +
                                 " pixels; velvane reads sides of 1 to 32768 pixels");
    const std::size_t row = std::size_t{image.width} * 4;
    if (image.stride < row || image.stride > row + kMaxRowPadding)
        throw std::runtime_error("KWin described rows of " + std::to_string(image.stride) +
                                 " bytes for an image " + std::to_string(image.width) +
                                 " pixels wide (" + std::to_string(row) + " bytes of pixels)");
    const std::size_t bytes = std::size_t{image.stride} * image.height;
    if (bytes > kMaxBytes)
        throw std::runtime_error("KWin described a window's image of " + std::to_string(bytes) +
                                 " bytes; velvane reads at most 1 GiB");
    return bytes;
}

core::Screenshot frame_image(const unsigned char* bytes, const ImageDescription& image,
                             core::Size frame) {
    const long width = frame.get_width(), height = frame.get_height();
    if (width < 1 || height < 1) throw core::exceptions::InvalidSizeException(frame.get_width(), frame.get_height());
    const Layout layout = *layout_of(image.format);
    const long image_width = image.width, image_height = image.height;
    const bool scaled = is_scaled(image, width, height);
    if (!scaled && !(near(image_width, width) && near(image_height, height)))
        throw std::runtime_error("KWin captured the window at " + size_text(image.width, image.height) +
                                 " pixels, but its frame is " + std::to_string(width) + "x" +
                                 std::to_string(height) +
                                 ": it changed size during the capture; capture it again");
    const auto columns = sample_map(width, image_width, scaled);
    const auto rows = sample_map(height, image_height, scaled);
    // Unscaled, the image's columns are the frame's from the left: a row converts as one run.
    const std::size_t run = static_cast<std::size_t>(std::min(width, image_width));
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
    core::Screenshot result = core::new_screenshot(static_cast<std::size_t>(height), static_cast<std::size_t>(width));
    unsigned char* target = result.mutable_data();
    for (long row : rows) {
        const unsigned char* source = row < 0 ? nullptr : bytes + static_cast<std::size_t>(row) * image.stride;
        if (!source) {
            std::memset(target, 0, row_bytes);
        } else if (!scaled) {
            convert_run(source, target, run, layout);
            std::memset(target + run * 3, 0, row_bytes - run * 3);
        } else {
            unsigned char* pixel = target;
            for (long column : columns) {
                copy_pixel(source + static_cast<std::size_t>(column) * 4, pixel, layout);
                pixel += 3;
            }
        }
        target += row_bytes;
    }
    return result;
}

}  // namespace velvane::kwin
