// A window's pixels through the extension: written by the shell into a memory file of velvane's.
#pragma once

#include <cstdint>

#include "core/screenshot.hpp"
#include "gnome/listing.hpp"
#include "gnome/shell.hpp"

namespace velvane::gnome {

// The window's frame as an RGB image, covered or minimised alike.
core::Screenshot capture(const Shell& shell, std::uint64_t id);

// The RGB image of `layout`'s RGBA rows in `pixels` (`size` bytes, which must hold them).
core::Screenshot rgb_from_rgba(const unsigned char* pixels, std::size_t size, const ImageLayout& layout);

}  // namespace velvane::gnome
