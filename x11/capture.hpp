// Capturing a window's outer rectangle as an RGB array, in two batches of requests.
#pragma once

#include <xcb/xcb.h>

#include "core/screenshot.hpp"
#include "x11/connection.hpp"
#include "x11/frame.hpp"
#include "x11/hints.hpp"

namespace velvane::x11 {

// What the first batch learns of the window to capture.
struct CaptureTarget {
    xcb_window_t window = XCB_NONE;
    Rect rect;        // the outer rectangle, root coordinates
    bool viewable = false;
    xcb_window_t parent = XCB_NONE;  // known only under Composite
    Rect border_box;     // the window with its border, root coordinates
    Rect parent_origin;  // the parent's inside corner, root coordinates
};

// The gate, whether the window is viewable, the outer rectangle and the window's parent in one round trip;
// throws WindowDoesNotValidException when the window has gone.
CaptureTarget locate_for_capture(Connection& connection, xcb_window_t window, FrameCache& frames);

// The image of the target's rectangle from its top-level frame: its own pixmap under
// Composite, so covering windows do not show, else the screen. Parts outside what can be
// read are black. One more round trip when the frame is the window's parent or the window
// itself.
core::Screenshot capture_window(Connection& connection, const CaptureTarget& target);

}  // namespace velvane::x11
