// The active window: the window manager's _NET_ACTIVE_WINDOW, or the client that holds the
// input focus where no EWMH window manager tells it.
#pragma once

#include <optional>

#include <xcb/xcb.h>

#include "x11/connection.hpp"
#include "x11/requests.hpp"
#include "x11/wm.hpp"

namespace velvane::x11 {

// Sent with the other requests of a batch: the window manager's check, the root's
// _NET_ACTIVE_WINDOW and the input focus.
class ActiveQuery {
public:
    explicit ActiveQuery(Connection& connection);

    // The active top-level client, or nothing when no window has the focus. Where the window
    // manager does not keep _NET_ACTIVE_WINDOW, the focus window's client is found by
    // climbing the tree, a round trip a level. Throws std::runtime_error when the connection
    // has broken.
    std::optional<xcb_window_t> read(Connection& connection);

private:
    using FocusRequest = Request<xcb_get_input_focus_reply_t, xcb_get_input_focus_cookie_t>;

    WmProbe wm_;
    PropertyRequest active_;
    FocusRequest focus_;
};

}  // namespace velvane::x11
