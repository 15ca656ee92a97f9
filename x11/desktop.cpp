// Reading which desktop a window is on.
#include "x11/desktop.hpp"

#include "x11/property.hpp"

namespace velvane::x11 {
namespace {

// _NET_WM_DESKTOP of a window shown on every desktop.
constexpr std::uint32_t kEveryDesktop = 0xFFFFFFFF;

}  // namespace

bool Desktops::elsewhere() const noexcept {
    return on && shown && *on != kEveryDesktop && *on != *shown;
}

DesktopQuery::DesktopQuery(const Connection& connection, xcb_window_t window)
    : on_(get_property(connection, window, connection.atoms().net_wm_desktop, 1)),
      shown_(get_property(connection, connection.root(), connection.atoms().net_current_desktop, 1)) {}

Desktops DesktopQuery::read(const Connection& connection) {
    return {first32(view_of(expect(connection, on_.answer()).get()), XCB_ATOM_CARDINAL),
            first32(view_of(tolerate(connection, shown_.answer()).get()), XCB_ATOM_CARDINAL)};
}

}  // namespace velvane::x11
