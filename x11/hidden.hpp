// Windows the desktop does not show: why, and showing one for as long as its capture takes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include <xcb/xcb.h>

#include "x11/connection.hpp"
#include "x11/damage.hpp"

namespace velvane::x11 {

// Why a window that is not viewable is hidden, as the window manager's properties tell.
enum class Hiding {
    shaded,          // only its frame's title bar shows: nothing to bring out
    minimised,       // iconified on the desktop shown
    other_desktop,   // on a desktop not shown (and maybe also minimised there)
    withdrawn,       // its application unmapped it
    changing,        // unmapped, yet listed by the window manager: it is mapping the
                     // window, or has yet to learn that its application withdrew it
    unexplained,     // the window manager hides it for a reason of its own
};

struct HiddenWindow {
    Hiding why = Hiding::unexplained;
    bool minimised = false;
    std::uint32_t desktop = 0;  // its desktop, for Hiding::other_desktop
    std::uint32_t shown = 0;    // the desktop shown
};

// Why the window is hidden, or nothing when it is viewable after all. An unmapped window
// that is changing or withdrawn is asked again until it is shown, gone or one second has
// passed: a new window is withdrawn until its application maps it, and X reuses window ids.
// Each asking is one round trip. Throws WindowDoesNotValidException when the window has gone.
std::optional<HiddenWindow> why_hidden(Connection& connection, xcb_window_t window);

// Shows a minimised window, or one on another desktop, without activating it, and puts it
// back as it was when it ends, also when the capture fails: it waits (one second at most)
// until the window manager shows the window back on its desktop and iconic again where it
// was, so that the next call does not meet the window half put back. Throws std::runtime_error,
// before asking anything of the window manager, for a window it does not bring out:
// withdrawn by its application, or hidden for a reason it cannot tell.
class ShownForCapture {
public:
    ShownForCapture(Connection& connection, xcb_window_t window, const HiddenWindow& hidden);
    ~ShownForCapture();
    ShownForCapture(const ShownForCapture&) = delete;
    ShownForCapture& operator=(const ShownForCapture&) = delete;

    // Waits, about one second at most in all, until the window is viewable and has drawn;
    // throws std::runtime_error when the window manager has not shown it by then.
    void wait_drawn();

private:
    bool is_viewable() const;
    bool is_put_back() const;
    void put_back() noexcept;
    void wait_without_damage(DamageWatch::Clock::time_point deadline) const;

    Connection& connection_;
    xcb_window_t window_;
    HiddenWindow hidden_;
    DamageWatch::Clock::time_point start_;
    std::optional<DamageWatch> damage_;
};

}  // namespace velvane::x11
