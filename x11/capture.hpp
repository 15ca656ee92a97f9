// Capturing a window's outer rectangle as an RGB array.
#pragma once

#include <pybind11/numpy.h>
#include <xcb/xcb.h>

#include "x11/connection.hpp"
#include "x11/hints.hpp"

namespace velvane::x11 {

// The image of `rect` (root coordinates) from the window's top-level frame: its own
// pixmap under Composite, so covering windows do not show, else the screen. Parts outside
// what can be read are black.
pybind11::array_t<unsigned char> capture_window(Connection& connection, xcb_window_t window,
                                                const Rect& rect);

}  // namespace velvane::x11
