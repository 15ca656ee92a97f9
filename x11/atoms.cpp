// The one list of atom names and its batch interning.
#include "x11/atoms.hpp"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "x11/reply.hpp"

namespace velvane::x11 {
namespace {

// Turns a table of names into a filled Atoms value. Each row ties a name to the field that
// receives its atom, and intern_atoms walks the table twice: first it queues a request per row,
// then it collects the answers. Both passes keep table order, so an index into the pending
// requests also finds the row it belongs to.
struct AtomName {
    const char* name;
    xcb_atom_t Atoms::*member;
};

// A new atom needs a field in Atoms and a row here; a field without a row stays zero, which is
// XCB_ATOM_NONE. Rows may stand in any order.
constexpr AtomName kAtomNames[] = {
    {"UTF8_STRING", &Atoms::utf8_string},
    {"COMPOUND_TEXT", &Atoms::compound_text},
    {"WM_STATE", &Atoms::wm_state},
    {"WM_PROTOCOLS", &Atoms::wm_protocols},
    {"WM_DELETE_WINDOW", &Atoms::wm_delete_window},
    {"WM_CHANGE_STATE", &Atoms::wm_change_state},
    {"_NET_SUPPORTED", &Atoms::net_supported},
    {"_NET_SUPPORTING_WM_CHECK", &Atoms::net_supporting_wm_check},
    {"_NET_CLIENT_LIST", &Atoms::net_client_list},
    {"_NET_CLIENT_LIST_STACKING", &Atoms::net_client_list_stacking},
    {"_NET_WM_NAME", &Atoms::net_wm_name},
    {"_NET_WM_PID", &Atoms::net_wm_pid},
    {"_NET_FRAME_EXTENTS", &Atoms::net_frame_extents},
    {"_NET_WM_STATE", &Atoms::net_wm_state},
    {"_NET_WM_STATE_MAXIMIZED_VERT", &Atoms::net_wm_state_maximized_vert},
    {"_NET_WM_STATE_MAXIMIZED_HORZ", &Atoms::net_wm_state_maximized_horz},
    {"_NET_WM_STATE_HIDDEN", &Atoms::net_wm_state_hidden},
    {"_NET_WM_STATE_SHADED", &Atoms::net_wm_state_shaded},
    {"_NET_WM_STATE_ABOVE", &Atoms::net_wm_state_above},
    {"_NET_WM_STATE_FULLSCREEN", &Atoms::net_wm_state_fullscreen},
    {"_NET_WM_DESKTOP", &Atoms::net_wm_desktop},
    {"_NET_CURRENT_DESKTOP", &Atoms::net_current_desktop},
    {"_NET_MOVERESIZE_WINDOW", &Atoms::net_moveresize_window},
    {"_NET_CLOSE_WINDOW", &Atoms::net_close_window},
    {"_NET_ACTIVE_WINDOW", &Atoms::net_active_window},
    {"_NET_RESTACK_WINDOW", &Atoms::net_restack_window},
};

}  // namespace

Atoms intern_atoms(const Connection& owner) {
    auto* connection = raw_connection(owner);
    std::vector<Request<xcb_intern_atom_reply_t, xcb_intern_atom_cookie_t>> pending;
    pending.reserve(std::size(kAtomNames));
    for (const auto& entry : kAtomNames) {
        auto length = static_cast<uint16_t>(std::strlen(entry.name));
        // The 0 is only_if_exists: the server creates a name it has not met instead of answering
        // with none.
        pending.push_back(request(owner, xcb_intern_atom(connection, 0, length, entry.name),
                                  xcb_intern_atom_reply));
    }
    Atoms atoms{};
    // Waiting starts only after the last request is queued; answering inside the loop above would
    // cost a round trip per name.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        auto answer = pending[i].answer();
        if (!answer.reply)
            throw std::runtime_error(std::string("velvane could not intern the X atom ") +
                                     kAtomNames[i].name);
        // For i = 2 this stores the atom of "WM_STATE" in wm_state.
        atoms.*kAtomNames[i].member = answer.reply->atom;
    }
    return atoms;
}

}  // namespace velvane::x11
