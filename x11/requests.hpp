// The requests the backend sends, named once with the reply functions that answer them.
#pragma once

#include <cstdint>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "x11/connection.hpp"
#include "x11/reply.hpp"

namespace velvane::x11 {

using PropertyRequest = Request<xcb_get_property_reply_t, xcb_get_property_cookie_t>;
using AttributesRequest =
    Request<xcb_get_window_attributes_reply_t, xcb_get_window_attributes_cookie_t>;
using GeometryRequest = Request<xcb_get_geometry_reply_t, xcb_get_geometry_cookie_t>;
using TranslateRequest =
    Request<xcb_translate_coordinates_reply_t, xcb_translate_coordinates_cookie_t>;
using TreeRequest = Request<xcb_query_tree_reply_t, xcb_query_tree_cookie_t>;

// _NET_WM_STATE holds a handful of atoms; this many words leave room for any window manager's.
constexpr std::uint32_t kStateWords = 64;

// Up to `words` 32-bit units of the property, of any type; the type is checked on reading.
PropertyRequest get_property(const Connection& connection, xcb_window_t window,
                             xcb_atom_t property, std::uint32_t words);
AttributesRequest get_attributes(const Connection& connection, xcb_window_t window);
GeometryRequest get_geometry(const Connection& connection, xcb_drawable_t drawable);
TranslateRequest translate_to_root(const Connection& connection, xcb_window_t window);
TreeRequest query_tree(const Connection& connection, xcb_window_t window);

// The source velvane gives in its requests to the window manager: a tool acting for the user,
// which window managers honour where they would refuse an application's own request.
constexpr std::uint32_t kPager = XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER;

// Sends a client message about `window` to the root, where the window manager listens; its
// error, if any, is ignored.
void send_to_root(const Connection& connection, xcb_window_t window, xcb_atom_t type,
                         std::uint32_t d0, std::uint32_t d1 = 0, std::uint32_t d2 = 0,
                         std::uint32_t d3 = 0, std::uint32_t d4 = 0);

}  // namespace velvane::x11
