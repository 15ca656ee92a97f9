// Per-window groups of requests, sent together and read together, for one window or many.
#pragma once

#include <optional>
#include <string>

#include <xcb/res.h>

#include "x11/connection.hpp"
#include "x11/hints.hpp"
#include "x11/requests.hpp"

namespace velvane::x11 {

// Each query sends its requests on construction; read() throws
// WindowDoesNotValidException when the window has gone and std::runtime_error when the
// connection has broken.

class TitleQuery {
public:
    TitleQuery(const Connection& connection, xcb_window_t window);
    std::string read(const Connection& connection);

private:
    PropertyRequest net_wm_name_;
    PropertyRequest wm_name_;
};

class PidQuery {
public:
    PidQuery(const Connection& connection, xcb_window_t window);
    int read(const Connection& connection);

private:
    using ClientIdsRequest =
        Request<xcb_res_query_client_ids_reply_t, xcb_res_query_client_ids_cookie_t>;
    PropertyRequest net_wm_pid_;
    std::optional<ClientIdsRequest> client_ids_;
};

// The frame-inclusive rectangle; the frame counts only while a window manager runs, since
// one that died leaves its _NET_FRAME_EXTENTS behind on windows it no longer frames.
class OuterRectQuery {
public:
    OuterRectQuery(const Connection& connection, xcb_window_t window);
    Rect read(const Connection& connection, bool framed);
    // What read() added on each side of the window's inside: border and frame.
    FrameExtents decoration() const noexcept { return decoration_; }

private:
    GeometryRequest geometry_;
    TranslateRequest origin_;
    PropertyRequest extents_;
    FrameExtents decoration_;
};

}  // namespace velvane::x11
