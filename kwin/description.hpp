// What velvane's KWin script tells of one window, read from its JSON answer.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace velvane::kwin {

struct Description {
    std::string id;  // KWin's internalId, "{uuid}"
    std::string title;
    int pid = 0;
    // The frame, decoration included, in the workspace's logical pixels.
    int x = 0, y = 0, width = 0, height = 0;
    // The outer size limits: the client's with the decoration added.
    int min_width = 1, min_height = 1, max_width = 0, max_height = 0;
};

// Throws std::runtime_error when the answer lacks a field or has one of the wrong type.
Description describe(const nlohmann::json& window);

}  // namespace velvane::kwin
