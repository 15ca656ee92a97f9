// Telling a reparenting window manager's frames from its clients by WM_STATE, a level of the
// tree at a time.
#include "x11/clients.hpp"

#include <xcb/xcb_icccm.h>

#include "x11/property.hpp"
#include "x11/requests.hpp"

namespace velvane::x11 {
namespace {

// Frames nest a client a level or two deep; a few more levels cover any window manager
// without letting a deep tree of some application's make the listing long.
constexpr int kDepth = 4;

// A root child still looking for its client, and the windows of the level being searched.
struct Search {
    std::size_t child;
    std::vector<xcb_window_t> level;
};

// One level down: the children of every window of every search, in one batch.
void descend(Connection& connection, std::vector<Search>& searches) {
    std::vector<std::vector<TreeRequest>> trees(searches.size());
    for (std::size_t s = 0; s < searches.size(); ++s)
        for (auto window : searches[s].level) trees[s].push_back(query_tree(connection, window));
    for (std::size_t s = 0; s < searches.size(); ++s) {
        std::vector<xcb_window_t> below;
        for (auto& tree : trees[s]) {
            auto reply = tolerate(connection, tree.answer());
            if (!reply) continue;
            const xcb_window_t* children = xcb_query_tree_children(reply.get());
            below.insert(below.end(), children,
                         children + xcb_query_tree_children_length(reply.get()));
        }
        searches[s].level = std::move(below);
    }
}

// A client the window manager shows or has iconified; a withdrawn one is settled unlisted.
std::optional<xcb_window_t> listed(xcb_window_t window, std::uint32_t state) {
    return state == XCB_ICCCM_WM_STATE_WITHDRAWN ? std::optional<xcb_window_t>(XCB_NONE) : window;
}

// The first window of each search's level that carries WM_STATE, in one batch; found searches
// are settled in `clients`, the rest go on.
bool settle(Connection& connection, std::vector<Search>& searches,
            std::vector<std::optional<xcb_window_t>>& clients) {
    std::vector<std::vector<PropertyRequest>> states(searches.size());
    for (std::size_t s = 0; s < searches.size(); ++s)
        for (auto window : searches[s].level)
            states[s].push_back(get_property(connection, window, connection.atoms().wm_state, 2));
    bool found = false;
    std::vector<Search> going_on;
    for (std::size_t s = 0; s < searches.size(); ++s) {
        std::optional<xcb_window_t> client;
        for (std::size_t w = 0; w < states[s].size(); ++w) {
            auto reply = tolerate(connection, states[s][w].answer());
            auto state = first32(view_of(reply.get()), connection.atoms().wm_state);
            if (!client && state) client = listed(searches[s].level[w], *state);
        }
        if (client) {
            clients[searches[s].child] = client;
            found = true;
        } else if (!searches[s].level.empty()) {
            going_on.push_back(std::move(searches[s]));
        }
    }
    searches = std::move(going_on);
    return found;
}

}  // namespace

std::optional<std::vector<xcb_window_t>> clients_by_state(Connection& connection,
                                                          const std::vector<RootChild>& children) {
    std::vector<std::optional<xcb_window_t>> clients(children.size());
    std::vector<Search> searches;
    bool managed = false;
    for (std::size_t c = 0; c < children.size(); ++c) {
        if (children[c].state) {
            clients[c] = listed(children[c].window, *children[c].state);
            managed = true;
        } else {
            searches.push_back({c, {children[c].window}});
        }
    }
    for (int depth = 0; depth < kDepth && !searches.empty(); ++depth) {
        descend(connection, searches);
        managed |= settle(connection, searches, clients);
    }
    if (!managed) return std::nullopt;
    std::vector<xcb_window_t> found;
    for (const auto& client : clients)
        if (client && *client != XCB_NONE) found.push_back(*client);
    return found;
}

}  // namespace velvane::x11
