// Whether GNOME Shell runs velvane's extension at the interface version this velvane speaks.
#pragma once

#include <string>

#include "dbus/bus.hpp"

namespace velvane::gnome {

// Returns once the shell whose unique name is `shell` runs velvane's extension and its
// Version() is this velvane's kInterfaceVersion. Otherwise throws std::runtime_error saying
// whether the extension is not installed, not loaded yet, not enabled, refused by this shell,
// failed, or too old (or newer), with the commands that end it; and the same where the shell
// does not answer by `deadline`.
void require_extension(const dbus::Bus& bus, const std::string& shell,
                       dbus::Clock::time_point deadline);

}  // namespace velvane::gnome
