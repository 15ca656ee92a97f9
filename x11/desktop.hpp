// The desktop a window is on and the one the window manager shows, asked in one batch.
#pragma once

#include <cstdint>
#include <optional>

#include <xcb/xcb.h>

#include "x11/connection.hpp"
#include "x11/requests.hpp"

namespace velvane::x11 {

struct Desktops {
    std::optional<std::uint32_t> on;     // the window's _NET_WM_DESKTOP
    std::optional<std::uint32_t> shown;  // the root's _NET_CURRENT_DESKTOP

    // On a desktop the window manager does not show; a sticky window is on every one.
    bool elsewhere() const noexcept;
};

// Sent with the other requests of a batch; read() takes both answers.
class DesktopQuery {
public:
    DesktopQuery(const Connection& connection, xcb_window_t window);

    // Throws WindowDoesNotValidException when the window has gone.
    Desktops read(const Connection& connection);

private:
    PropertyRequest on_;
    PropertyRequest shown_;
};

}  // namespace velvane::x11
