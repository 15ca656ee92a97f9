// Per-window groups of requests, sent together and read together, for one window or many.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <xcb/res.h>

#include "x11/connection.hpp"
#include "x11/requests.hpp"

namespace velvane::x11 {

// Each query sends its requests on construction; read() throws
// WindowDoesNotValidException when the window has gone and std::runtime_error when the
// connection has broken.

class TitleQuery {
public:
    TitleQuery(const Connection& connection, xcb_window_t window);
    std::string read(const Connection& connection);

private:
    PropertyRequest net_wm_name_;
    PropertyRequest wm_name_;
};

class PidQuery {
public:
    PidQuery(const Connection& connection, xcb_window_t window);
    int read(const Connection& connection);

private:
    using ClientIdsRequest =
        Request<xcb_res_query_client_ids_reply_t, xcb_res_query_client_ids_cookie_t>;
    PropertyRequest net_wm_pid_;
    std::optional<ClientIdsRequest> client_ids_;
};

// The titles of many windows: _NET_WM_NAME of all in one batch, then WM_NAME in a second
// batch only for those whose _NET_WM_NAME is no UTF-8 text; each title reads as
// TitleQuery reads it.
class TitlesQuery {
public:
    TitlesQuery(const Connection& connection, std::vector<xcb_window_t> windows);
    // Every title in order; any window that has gone raises.
    std::vector<std::string> read_all(const Connection& connection);
    // The first window whose title contains `text`; a window before it that has gone
    // raises, one after it does not matter.
    std::optional<std::size_t> find(const Connection& connection, const std::string& text);

private:
    std::vector<PropertyRequest> ask_wm_names(const Connection& connection,
                                              const std::vector<std::size_t>& which) const;

    std::vector<xcb_window_t> windows_;
    std::vector<PropertyRequest> net_wm_names_;
};

// The process ids of many windows: one X-Resource request naming every window, and
// _NET_WM_PID of each, which also tells a window that has gone; each reads as PidQuery.
class PidsQuery {
public:
    PidsQuery(const Connection& connection, std::vector<xcb_window_t> windows);
    // The first window of `process_id`; a window before it that has gone raises.
    std::optional<std::size_t> find(const Connection& connection, int process_id);

private:
    using ClientIdsRequest =
        Request<xcb_res_query_client_ids_reply_t, xcb_res_query_client_ids_cookie_t>;
    // The server's process id of each client that answered, by its resource base.
    std::unordered_map<std::uint32_t, int> read_client_pids(const Connection& connection);

    std::vector<xcb_window_t> windows_;
    std::vector<ClientIdsRequest> client_ids_;
    std::vector<PropertyRequest> net_wm_pids_;
};

}  // namespace velvane::x11
