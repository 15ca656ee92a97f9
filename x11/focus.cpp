// Finding the active client: asked of the window manager, or climbed to from the input focus.
#include "x11/focus.hpp"

#include "x11/clients.hpp"
#include "x11/property.hpp"

namespace velvane::x11 {
namespace {

// Deeper than any frame nests a client or a toolkit its focus window.
constexpr int kClimb = 32;

// The client of the focus window: the window nearest the root on its way up that carries
// WM_STATE (a toolkit focuses a window inside its top-level one); where none does, the
// client below a window manager's frame that holds the focus itself, else the root's child,
// which is the top-level window on a server with no window manager.
std::optional<xcb_window_t> client_of(Connection& connection, xcb_window_t focus) {
    std::optional<xcb_window_t> client;
    xcb_window_t window = focus, root_child = focus;
    for (int level = 0; window != connection.root(); ++level) {
        if (level == kClimb) return std::nullopt;
        auto tree = query_tree(connection, window);
        auto state = get_property(connection, window, connection.atoms().wm_state, 2);
        auto parent = tolerate(connection, tree.answer());
        auto carried = tolerate(connection, state.answer());
        if (!parent) return std::nullopt;  // gone on the way: the focus has moved on
        if (first32(view_of(carried.get()), connection.atoms().wm_state)) client = window;
        root_child = window;
        window = parent->parent;
    }
    if (client) return client;
    auto below = clients_by_state(connection, {{root_child, std::nullopt}});
    if (below && !below->empty()) return below->front();
    return root_child;
}

}  // namespace

ActiveQuery::ActiveQuery(Connection& connection)
    : wm_(connection),
      active_(get_property(connection, connection.root(), connection.atoms().net_active_window, 1)),
      focus_(request(connection, xcb_get_input_focus(connection.get()),
                     xcb_get_input_focus_reply)) {}

std::optional<xcb_window_t> ActiveQuery::read(Connection& connection) {
    const auto& wm = wm_.read();
    auto active = tolerate(connection, active_.answer());
    auto focus = tolerate(connection, focus_.answer());
    if (wm.supports(connection.atoms().net_active_window)) {
        auto named = first32(view_of(active.get()), XCB_ATOM_WINDOW);
        if (!named || *named == XCB_NONE) return std::nullopt;
        return *named;
    }
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == connection.root())
        return std::nullopt;
    return client_of(connection, focus->focus);
}

}  // namespace velvane::x11
