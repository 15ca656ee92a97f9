// Sending a capture's last requests on every path out of it.
#pragma once

#include <wayland-client.h>

#include "wayland/display.hpp"

namespace velvane::wayland {

// NOTE: under sway 1.12 and labwc 0.20, a capture session of a window that is still open
// keeps every other capture of that window (another finder's, grim's) waiting for its frame,
// and a session (or a screencopy frame) whose destroy request sits in libwayland's buffer is
// still open for the compositor. So the requests that end a capture are sent before it
// returns, on every path: this is declared before the capture's objects, which are destroyed
// first. Without waiting: a socket too full to take them now sends them first at the next
// call, which also tells a lost connection.
class SentWhenDone {
public:
    explicit SentWhenDone(const Display& display) : display_(display) {}
    ~SentWhenDone() { wl_display_flush(display_.get()); }
    SentWhenDone(const SentWhenDone&) = delete;
    SentWhenDone& operator=(const SentWhenDone&) = delete;

private:
    const Display& display_;
};

}  // namespace velvane::wayland
