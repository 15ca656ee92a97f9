// Opening the display named by DISPLAY within a deadline, which xcb_connect alone does not keep.
#pragma once

#include <chrono>

#include <xcb/xcb.h>

namespace velvane::x11 {

// The new connection (which may carry xcb's connection error) and its screen number, or null
// when the server has sent no setup within `timeout`: a server that accepts connections
// but does not run (stopped, hung). The connection then forms, if ever, on a thread of its
// own, which closes it at once.
xcb_connection_t* connect_within(std::chrono::milliseconds timeout, int& screen);

}  // namespace velvane::x11
