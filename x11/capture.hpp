// Capturing a window's outer rectangle as an RGB array, in two batches of requests.
#pragma once

#include <xcb/xcb.h>

#include "core/screenshot.hpp"
#include "x11/connection.hpp"
#include "x11/frame.hpp"
#include "x11/rect.hpp"

namespace velvane::x11 {

// What the first batch learns of the window to capture.
struct CaptureTarget {
    Rect rect;  // the outer rectangle, root coordinates
    bool viewable = false;
    TopLevel top;  // known only under Composite
};

// The gate, whether the window is viewable, the outer rectangle and, under Composite, the
// top-level window that holds it, from the frame query's batch; throws
// WindowDoesNotValidException when the window has gone.
CaptureTarget locate_for_capture(Connection& connection, xcb_window_t window, FrameCache& frames);

// The image of the target's rectangle from its top-level window: its own pixmap under
// Composite, so covering windows do not show, else the screen; one round trip (two more
// while the connection has not redirected every top-level window). Parts
// outside what can be read (off the screen, without Composite) are black. An image X cannot
// hold or send raises std::bad_alloc (MemoryError) before anything is asked; an error in
// the server's answer raises std::runtime_error, or WindowDoesNotValidException for a
// window gone.
core::Screenshot capture_window(Connection& connection, const CaptureTarget& target);

}  // namespace velvane::x11
