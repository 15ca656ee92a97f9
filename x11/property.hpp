// A checked view of a window property's value, and readers for the 32-bit kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

namespace velvane::x11 {

// The value of a property as the server sent it; an absent or malformed property is an
// empty view with type XCB_NONE.
struct PropertyView {
    xcb_atom_t type = XCB_NONE;
    std::uint8_t format = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;  // bytes
};

// Checks the reply's format and that its stated length fits the data it carries.
PropertyView view_of(const xcb_get_property_reply_t* reply) noexcept;

// The 32-bit items of a property of the given type, or nothing when type or format differ.
std::vector<std::uint32_t> items32(const PropertyView& view, xcb_atom_t type);

// The first 32-bit item of a property of the given type, if there is one.
std::optional<std::uint32_t> first32(const PropertyView& view, xcb_atom_t type);

}  // namespace velvane::x11
