// Property views: the type, format and length checks every reader relies on.
#include "x11/property.hpp"

#include <cstring>

namespace velvane::x11 {

PropertyView view_of(const xcb_get_property_reply_t* reply) noexcept {
    if (!reply || reply->type == XCB_NONE) return {};
    if (reply->format != 8 && reply->format != 16 && reply->format != 32) return {};
    std::size_t size = std::size_t{reply->value_len} * (reply->format / 8u);
    // The reply's length counts 4-byte units, padding included: five 16-bit items are 10 bytes
    // carried in 12, so the size may be smaller but not larger.
    std::size_t carried = std::size_t{reply->length} * 4u;
    if (size > carried) return {};
    const auto* data = static_cast<const std::uint8_t*>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
    // The view points into the reply and copies nothing, so the reply must outlive it.
    return {reply->type, reply->format, data, size};
}

std::vector<std::uint32_t> items32(const PropertyView& view, xcb_atom_t type) {
    if (view.type != type || view.format != 32) return {};
    std::vector<std::uint32_t> items(view.size / 4);
    // An empty view has a null data pointer, which memcpy must not be given even for 0 bytes.
    if (!items.empty()) std::memcpy(items.data(), view.data, items.size() * 4);
    return items;
}

std::optional<std::uint32_t> first32(const PropertyView& view, xcb_atom_t type) {
    if (view.type != type || view.format != 32 || view.size < 4) return std::nullopt;
    std::uint32_t item;
    std::memcpy(&item, view.data, 4);
    return item;
}

}  // namespace velvane::x11
