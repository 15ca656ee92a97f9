// The window manager check: the root names a window that must exist and name itself.
#include "x11/wm.hpp"

#include <algorithm>

#include "x11/property.hpp"

namespace velvane::x11 {
namespace {

// Creating a WmProbe asks for the properties and read() collects the answers, so a caller can
// batch its own requests in between. The result is kept in the connection's wm_support(); read()
// returns a reference to it, and a later read() may overwrite what that refers to.
constexpr std::uint32_t kSupportedWords = 4096;

}  // namespace

bool WmSupport::supports(xcb_atom_t atom) const {
    // The binary search relies on the ascending order refresh() leaves.
    return active && std::binary_search(supported.begin(), supported.end(), atom);
}

WmProbe::WmProbe(Connection& connection)
    : connection_(connection),
      root_check_(get_property(connection, connection.root(),
                               connection.atoms().net_supporting_wm_check, 1)) {
    const auto& known = connection.wm_support();
    // Asked before the root's answer is in, on the guess that the same window is still named.
    if (known && known->check_window != XCB_NONE)
        known_check_.emplace(get_property(connection, known->check_window,
                                          connection.atoms().net_supporting_wm_check, 1));
}

const WmSupport& WmProbe::read() {
    auto root_reply = tolerate(connection_, root_check_.answer());
    xcb_window_t named = first32(view_of(root_reply.get()), XCB_ATOM_WINDOW).value_or(XCB_NONE);
    auto& known = connection_.wm_support();
    if (known && known->check_window == named) {
        bool active = false;
        // Without a manager, named is XCB_NONE and active stays false, matching the stored state,
        // so nothing is refreshed.
        if (known_check_) {
            auto self = tolerate(connection_, known_check_->answer());
            active = first32(view_of(self.get()), XCB_ATOM_WINDOW) == named;
        }
        if (active == known->active) return *known;
    }
    known = refresh(named);
    return *known;
}

WmSupport WmProbe::refresh(xcb_window_t named) {
    WmSupport support;
    support.check_window = named;
    if (named == XCB_NONE) return support;
    const auto& atoms = connection_.atoms();
    // Both requests go out before either answer is awaited, sharing one round trip.
    auto self_check = get_property(connection_, named, atoms.net_supporting_wm_check, 1);
    auto supported = get_property(connection_, connection_.root(), atoms.net_supported, kSupportedWords);
    auto self = tolerate(connection_, self_check.answer());
    support.active = first32(view_of(self.get()), XCB_ATOM_WINDOW) == named;
    auto list = tolerate(connection_, supported.answer());
    if (!support.active) return support;
    support.supported = items32(view_of(list.get()), XCB_ATOM_ATOM);
    std::sort(support.supported.begin(), support.supported.end());
    return support;
}

}  // namespace velvane::x11
