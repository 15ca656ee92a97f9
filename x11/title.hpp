// Decoding window titles from their property values into valid UTF-8.
#pragma once

#include <string>
#include <string_view>

#include <xcb/xcb.h>

#include "x11/property.hpp"

namespace velvane::x11 {

// Each decoder stops at the first NUL byte and always returns valid UTF-8.

// Keeps well-formed sequences; each ill-formed subsequence becomes U+FFFD.
std::string utf8_text(std::string_view bytes);
std::string latin1_text(std::string_view bytes);
// ASCII and Latin-1 parts and UTF-8 segments are decoded; each character of any
// other character set becomes U+FFFD.
std::string compound_text(std::string_view bytes);

struct TextTypes {
    xcb_atom_t utf8_string;
    xcb_atom_t compound_text;
};

// Whether _NET_WM_NAME is UTF-8 text, so that WM_NAME is not needed.
bool is_utf8_title(const PropertyView& net_wm_name, const TextTypes& types) noexcept;

// _NET_WM_NAME when it is UTF-8 text, else WM_NAME by its type; "" when neither is usable.
std::string decode_title(const PropertyView& net_wm_name, const PropertyView& wm_name,
                         const TextTypes& types);

}  // namespace velvane::x11
