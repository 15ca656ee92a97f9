// Knowing that a window has drawn: a DAMAGE object on it, and a bounded wait for its drawing.
#pragma once

#include <chrono>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include "x11/connection.hpp"
#include "x11/requests.hpp"

namespace velvane::x11 {

// A damage object on one window, made before the window is shown, so that its first
// drawing afterwards is seen; destroyed with its pending events when the watch ends.
// Rendering into the window's children counts as the window's.
class DamageWatch {
public:
    using Clock = std::chrono::steady_clock;

    DamageWatch(const Connection& connection, xcb_window_t window);
    ~DamageWatch();
    DamageWatch(const DamageWatch&) = delete;
    DamageWatch& operator=(const DamageWatch&) = delete;

    // Throws WindowDoesNotValidException when the window has gone.
    void check_created();

    // Waits for the window's first drawing, then until it has been quiet for `settle`
    // (clients draw in several steps); never past `deadline`. Whether it drew at all.
    bool wait_drawn(Clock::duration settle, Clock::time_point deadline);

private:
    // Takes every event queued or readable now; whether one was this watch's damage.
    bool take_events();

    const Connection& connection_;
    xcb_damage_damage_t damage_;
    VoidRequest creation_;
};

}  // namespace velvane::x11
