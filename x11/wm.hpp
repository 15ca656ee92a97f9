// Checking whether an EWMH window manager is running, at the cost of no extra round trip.
#pragma once

#include <optional>

#include <xcb/xcb.h>

#include "x11/connection.hpp"
#include "x11/requests.hpp"

namespace velvane::x11 {

// Asks for the window manager's check along with the other requests of a batch; the
// answer comes from the connection's last one when the same manager is still there, so
// the usual cost is no extra round trip.
class WmProbe {
public:
    explicit WmProbe(Connection& connection);
    const WmSupport& read();

private:
    WmSupport refresh(xcb_window_t named);

    Connection& connection_;
    PropertyRequest root_check_;
    std::optional<PropertyRequest> known_check_;
};

}  // namespace velvane::x11
