// sway's get_tree as sway 1.12, 1.10 and 1.7 write it, made to order for the tests.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velvane::wayland::testing_support {

using nlohmann::json;

// A view as sway 1.12 describes it: a title bar of 24 px above `rect`, borders of 2 px.
inline json view(int id, const std::string& title, int x, int y, bool floating = false) {
    return {{"id", id},
            {"type", floating ? "floating_con" : "con"},
            {"name", title},
            {"focused", false},
            {"focus", json::array()},
            {"nodes", json::array()},
            {"floating_nodes", json::array()},
            {"rect", {{"x", x}, {"y", y}, {"width", 300}, {"height", 200}}},
            {"deco_rect", {{"x", 0}, {"y", 0}, {"width", 300}, {"height", 24}}},
            {"window_rect", {{"x", 2}, {"y", 0}, {"width", 296}, {"height", 198}}},
            {"pid", 1000 + id},
            {"app_id", "foot"},
            {"shell", "xdg_shell"},
            {"foreign_toplevel_identifier", "ft-" + std::to_string(id)}};
}

// A tiled view as sway 1.10.1 and 1.7 describe it (taken from both, same config): no
// foreign-toplevel identifier, a title bar of 25 px; an XWayland view has a null app id and
// its X class under "window_properties".
inline json older_view(int id, const std::string& title, int x, bool xwayland = false) {
    json made = {{"id", id},
                 {"type", "con"},
                 {"name", title},
                 {"focused", false},
                 {"focus", json::array()},
                 {"nodes", json::array()},
                 {"floating_nodes", json::array()},
                 {"rect", {{"x", x}, {"y", 25}, {"width", 640}, {"height", 999}}},
                 {"deco_rect", {{"x", x}, {"y", 0}, {"width", 640}, {"height", 25}}},
                 {"window_rect", {{"x", 2}, {"y", 0}, {"width", 636}, {"height", 997}}},
                 {"pid", 1000 + id},
                 {"app_id", "foot"},
                 {"shell", "xdg_shell"}};
    if (xwayland) {
        made["app_id"] = nullptr;
        made["shell"] = "xwayland";
        made["window_properties"] = {{"class", "XTerm"}, {"instance", "xterm"}, {"title", title},
                                     {"transient_for", nullptr}};
    }
    return made;
}

inline json container(int id, std::vector<json> nodes, std::vector<int> focus,
               std::vector<json> floating = {}) {
    return {{"id", id}, {"type", "workspace"}, {"name", "1"}, {"focused", false},
            {"rect", {{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 1024}}},
            {"nodes", nodes}, {"floating_nodes", floating}, {"focus", focus}};
}

}  // namespace velvane::wayland::testing_support
