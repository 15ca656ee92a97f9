// Thin senders for the requests the backend uses.
#include "x11/requests.hpp"

namespace velvane::x11 {

PropertyRequest get_property(const Connection& connection, xcb_window_t window,
                             xcb_atom_t property, std::uint32_t words) {
    auto* c = connection.get();
    return request(connection, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
                   xcb_get_property_reply);
}

AttributesRequest get_attributes(const Connection& connection, xcb_window_t window) {
    auto* c = connection.get();
    return request(connection, xcb_get_window_attributes(c, window), xcb_get_window_attributes_reply);
}

GeometryRequest get_geometry(const Connection& connection, xcb_drawable_t drawable) {
    auto* c = connection.get();
    return request(connection, xcb_get_geometry(c, drawable), xcb_get_geometry_reply);
}

TranslateRequest translate_to_root(const Connection& connection, xcb_window_t window) {
    auto* c = connection.get();
    return request(connection, xcb_translate_coordinates(c, window, connection.root(), 0, 0),
                   xcb_translate_coordinates_reply);
}

TreeRequest query_tree(const Connection& connection, xcb_window_t window) {
    auto* c = connection.get();
    return request(connection, xcb_query_tree(c, window), xcb_query_tree_reply);
}

void send_to_root(const Connection& connection, xcb_window_t window, xcb_atom_t type,
                         std::uint32_t d0, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3,
                         std::uint32_t d4) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the server treat the data as 32-bit words.
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    event.data.data32[3] = d3;
    event.data.data32[4] = d4;
    auto* c = connection.get();
    constexpr std::uint32_t mask =
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    ignore_error(c, xcb_send_event_checked(c, 0, connection.root(), mask,
                                           reinterpret_cast<const char*>(&event)));
}

}  // namespace velvane::x11
