// What velvane's GNOME Shell extension says of a window, read from its JSON with every type checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.hpp"

namespace velvane::gnome {

struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
};

struct ShellWindow {
    std::uint64_t id = 0;
    std::string title;
    int pid = 0;
    Frame frame;
    // Frame sizes; none where the client sets no limit.
    std::optional<core::Size> min, max;
    // The shell's version where it does not tell the limits (GNOME Shell 48 and earlier).
    std::string limits_unknown_on;
    // The window's class or application id, "" where it has none.
    std::string class_name;
    bool minimized = false, maximized = false;
    // Whether it is the shell's focus window.
    bool active = false;
    // Whether the shell keeps it above the others.
    bool above = false;
};

// The layout of the pixels a capture wrote into the file velvane passed.
struct ImageLayout {
    int width = 0, height = 0, stride = 0;
    // The bytes the image takes in the file: the last row may end at its last pixel.
    std::size_t bytes() const;
};

// Parse the extension's answers; throw std::runtime_error naming `what` (the method) and what
// was unexpected, for malformed JSON, a missing field, a wrong type or an absurd value. Only
// the fields velvane reads are looked at: anything else in an answer is no fault.
std::vector<ShellWindow> parse_listing(const std::string& text);
// A window as Window() answers it, or as Move() and Resize() answer it from before the change.
ShellWindow parse_window(const std::string& text, const char* what = "Window");
ImageLayout parse_image(const std::string& text);

}  // namespace velvane::gnome
