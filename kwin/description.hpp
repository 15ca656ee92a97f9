// What KWin tells of one window, read from velvane's script's JSON answer or from KWin's own
// getWindowInfo map.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velvane::kwin {

struct Description {
    std::string id;  // KWin's internalId, "{uuid}"
    std::string title;
    int pid = 0;
    // False for a getWindowInfo map without a pid: KWin 5.27's has none (its scripts tell it).
    bool pid_told = true;
    // The frame, decoration included, in the workspace's logical pixels.
    int x = 0, y = 0, width = 0, height = 0;
    // The outer size limits: the client's with the decoration added.
    int min_width = 1, min_height = 1, max_width = 0, max_height = 0;
    // Whether it has the keyboard focus: the script's answer alone (getWindowInfo lacks it).
    bool active = false;
};

// A window's states and class, from KWin's getWindowInfo map.
struct WindowState {
    bool minimized = false;
    bool maximized = false;  // both ways, as velvane maximises
    bool keep_above = false;
    std::string class_name;  // resourceClass: X11's WM_CLASS class, Wayland's app_id
};

// Throws std::runtime_error when the answer lacks a field or has one of the wrong type.
Description describe(const nlohmann::json& window);

// KWin's getWindowInfo map (its values as JSON) for the window `id`: the title, pid and frame,
// without the size limits, which KWin tells only to scripts. Empty when KWin has no such
// window, or has it but not as a window the script lists (a normal window or a dialog). Throws
// std::runtime_error when a field it needs is missing or of the wrong type.
std::optional<Description> describe_info(const std::string& id, const nlohmann::json& info);

// The states and class in a getWindowInfo map of a window describe_info accepts. Throws
// std::runtime_error when one is missing or of the wrong type.
WindowState describe_state(const nlohmann::json& info);

}  // namespace velvane::kwin
