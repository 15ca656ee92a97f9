// Whether velvane's extension is installed, enabled and of this velvane's version in the shell.
#pragma once

#include <string>

#include "dbus/bus.hpp"

namespace velvane::gnome {

// Returns when the extension in the shell `shell` (a unique name) answers Version() with
// kInterfaceVersion; throws std::runtime_error saying what is wrong and what to do otherwise.
void require_extension(const dbus::Bus& bus, const std::string& shell, dbus::Clock::time_point deadline);

}  // namespace velvane::gnome
