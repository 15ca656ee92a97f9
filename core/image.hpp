// Turning a captured 32-bit image (blue-first or red-first) into the RGB array a screenshot returns.
#pragma once

#include <cstddef>

#include "core/screenshot.hpp"

namespace velvane::core {

// Writes `count` pixels of (blue, green, red, unused) as (red, green, blue).
void bgra_to_rgb(const unsigned char* source, unsigned char* target, std::size_t count) noexcept;
// Writes `count` pixels of (red, green, blue, unused) as (red, green, blue).
void rgba_to_rgb(const unsigned char* source, unsigned char* target, std::size_t count) noexcept;

// A new (height, width, 3) screenshot of the image; `bgra` holds width * height four-byte
// pixels, rows top-down without gaps.
Screenshot rgb_image(const unsigned char* bgra, std::size_t width, std::size_t height);

}  // namespace velvane::core
