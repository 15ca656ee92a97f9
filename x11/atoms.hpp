// The atoms the backend speaks, interned once per connection.
#pragma once

#include <xcb/xcb.h>

namespace velvane::x11 {

class Connection;

struct Atoms {
    xcb_atom_t utf8_string;
    xcb_atom_t compound_text;
    xcb_atom_t wm_state;
    xcb_atom_t wm_protocols;
    xcb_atom_t wm_delete_window;
    xcb_atom_t wm_change_state;
    xcb_atom_t net_supported;
    xcb_atom_t net_supporting_wm_check;
    xcb_atom_t net_client_list;
    xcb_atom_t net_client_list_stacking;
    xcb_atom_t net_wm_name;
    xcb_atom_t net_wm_pid;
    xcb_atom_t net_frame_extents;
    xcb_atom_t net_wm_state;
    xcb_atom_t net_wm_state_maximized_vert;
    xcb_atom_t net_wm_state_maximized_horz;
    xcb_atom_t net_wm_state_hidden;
    xcb_atom_t net_wm_state_shaded;
    xcb_atom_t net_wm_state_above;
    xcb_atom_t net_wm_state_fullscreen;
    xcb_atom_t net_wm_desktop;
    xcb_atom_t net_current_desktop;
    xcb_atom_t net_moveresize_window;
    xcb_atom_t net_close_window;
    xcb_atom_t net_active_window;
    xcb_atom_t net_restack_window;
};

// Interns every atom of the list in one batch; throws std::runtime_error when the
// connection breaks on the way.
Atoms intern_atoms(const Connection& connection);

}  // namespace velvane::x11
