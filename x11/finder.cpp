// Listing the desktop's windows, and the finder queries pipelined over one listing.
#include "x11/finder.hpp"

#include <algorithm>
#include <optional>

#include <xcb/xcb_icccm.h>

#include "core/listing.hpp"
#include "posix/kernel_name.hpp"
#include "x11/clients.hpp"
#include "x11/focus.hpp"
#include "x11/property.hpp"
#include "x11/queries.hpp"
#include "x11/root_tree.hpp"
#include "x11/stacking.hpp"
#include "x11/window.hpp"
#include "x11/wm.hpp"

namespace velvane::x11 {
namespace {

// Enough for the client list of any desktop (a quarter of a million windows).
constexpr std::uint32_t kListWords = 1u << 18;

std::shared_ptr<core::Window> window_of(const std::shared_ptr<Connection>& connection,
                                        xcb_window_t window) {
    return std::make_shared<WindowX11>(connection, window, connection->client_frames().known(window));
}

// The windows the window manager manages: its stacking list, else its client list. Each is
// asked for only when the window manager offered it last time (both the first time), so
// that either kind costs no extra round trip.
class ManagedList {
public:
    explicit ManagedList(Connection& connection) {
        const auto& atoms = connection.atoms();
        const auto& known = connection.wm_support();
        bool stacking = known && known->supports(atoms.net_client_list_stacking);
        bool clients_only = known && known->active && !stacking;
        if (!clients_only) stacking_.emplace(ask(connection, atoms.net_client_list_stacking));
        if (!stacking) clients_.emplace(ask(connection, atoms.net_client_list));
    }

    // A window manager that keeps a list other than the one it offered costs a second round
    // trip.
    std::vector<xcb_window_t> read(const Connection& connection) {
        const auto& atoms = connection.atoms();
        if (!stacking_) {
            auto listed = windows_of(connection, *clients_);
            if (!listed.empty()) return listed;
            stacking_.emplace(ask(connection, atoms.net_client_list_stacking));
            return windows_of(connection, *stacking_);
        }
        auto listed = windows_of(connection, *stacking_);
        if (!listed.empty()) return listed;
        if (!clients_) clients_.emplace(ask(connection, atoms.net_client_list));
        return windows_of(connection, *clients_);
    }

private:
    static PropertyRequest ask(const Connection& connection, xcb_atom_t list) {
        return get_property(connection, connection.root(), list, kListWords);
    }
    static std::vector<xcb_window_t> windows_of(const Connection& connection, PropertyRequest& request) {
        return items32(view_of(tolerate(connection, request.answer()).get()), XCB_ATOM_WINDOW);
    }

    std::optional<PropertyRequest> stacking_;
    std::optional<PropertyRequest> clients_;
};

}  // namespace

FinderX11::FinderX11() : connection_(std::make_shared<Connection>()) {}

std::unique_ptr<std::string> FinderX11::get_os() const {
    return std::make_unique<std::string>(posix::kernel_name("Unknown") + "::X11");
}

// Top-most first, as Win32 enumerates, in one round trip: the windows the window manager
// lists (its stacking list, else its client list), ordered by where X stacks their frames
// (the root's children, asked again only when its events say they changed);
// without an EWMH window manager, the clients an ICCCM one framed (a round trip or two more)
// or the root's children as a plain X server stacks them.
// NOTE: fluxbox leaves _NET_CLIENT_LIST_STACKING as it was when it restacks.
std::vector<xcb_window_t> FinderX11::list_windows() const {
    auto& connection = *connection_;
    connection.check();
    ManagedList managed(connection);
    WmProbe probe(connection);
    RootChildren tree(connection);
    const auto& wm = probe.read();
    if (!wm.active) {
        const auto& children = tree.read(connection);
        return top_level_windows(children.data(), children.size());
    }
    auto listed = managed.read(connection);
    const auto& children = tree.read(connection);
    return stack_by_frames(connection, listed, children.data(), children.size());
}

// Without an EWMH window manager: the clients of a window manager that speaks ICCCM alone,
// told from its frames by WM_STATE; with none at all, the root's children a plain server
// shows: mapped, or iconified by a window manager that has gone. Override-redirect menus and
// tooltips and input-only windows are no application windows.
std::vector<xcb_window_t> FinderX11::top_level_windows(const xcb_window_t* children,
                                                       std::size_t count) const {
    auto& connection = *connection_;
    std::vector<xcb_window_t> stacked(children, children + count);
    std::vector<AttributesRequest> attributes;
    std::vector<PropertyRequest> states;
    for (auto child : stacked) {
        attributes.push_back(get_attributes(connection, child));
        states.push_back(get_property(connection, child, connection.atoms().wm_state, 2));
    }
    std::vector<xcb_window_t> shown;
    std::vector<RootChild> candidates;
    for (std::size_t i = stacked.size(); i-- > 0;) {
        auto attribute = tolerate(connection, attributes[i].answer());
        auto state = tolerate(connection, states[i].answer());
        if (!attribute || attribute->override_redirect ||
            attribute->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        auto wm_state = first32(view_of(state.get()), connection.atoms().wm_state);
        candidates.push_back({stacked[i], wm_state});
        if (attribute->map_state == XCB_MAP_STATE_VIEWABLE || wm_state == XCB_ICCCM_WM_STATE_ICONIC)
            shown.push_back(stacked[i]);
    }
    auto clients = clients_by_state(connection, candidates);
    return clients ? *clients : shown;
}

std::vector<std::shared_ptr<core::Window>> FinderX11::get_all_windows() const {
    auto listed = list_windows();
    std::vector<std::shared_ptr<core::Window>> windows;
    windows.reserve(listed.size());
    for (auto window : listed) windows.push_back(window_of(connection_, window));
    return windows;
}

std::vector<std::string> FinderX11::get_all_titles() const {
    return TitlesQuery(*connection_, list_windows()).read_all(*connection_);
}

std::shared_ptr<core::Window> FinderX11::get_window_by_title(std::string title) const {
    auto listed = list_windows();
    auto found = TitlesQuery(*connection_, listed).find(*connection_, title);
    if (!found) core::throw_window_not_found();
    return window_of(connection_, listed[*found]);
}

std::shared_ptr<core::Window> FinderX11::get_window_by_process_id(int process_id) const {
    auto listed = list_windows();
    // 0 is the process of a window whose client X cannot tell, so it matches none.
    auto found = process_id == 0 ? std::nullopt
                                 : PidsQuery(*connection_, listed).find(*connection_, process_id);
    if (!found) core::throw_window_not_found();
    return window_of(connection_, listed[*found]);
}

// The window manager may still name a window that has just gone: that one has no focus.
std::shared_ptr<core::Window> FinderX11::get_active_window() const {
    auto& connection = *connection_;
    connection.check();
    auto active = ActiveQuery(connection).read(connection);
    if (!active) core::throw_window_not_found();
    auto gate = get_attributes(connection, *active);
    if (!tolerate(connection, gate.answer())) core::throw_window_not_found();
    return window_of(connection_, *active);
}

}  // namespace velvane::x11
