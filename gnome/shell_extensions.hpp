// What GNOME Shell itself says of an extension and of its extension system
// (org.gnome.Shell.Extensions on /org/gnome/Shell), read over the session bus.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dbus/bus.hpp"

namespace velvane::gnome {

// GNOME Shell's numbers for an extension's state (its ExtensionState).
enum class ExtensionState {
    active = 1,
    inactive = 2,
    error = 3,
    out_of_date = 4,
    downloading = 5,
    initialized = 6,
    deactivating = 7,
    activating = 8,
};

// One extension as the shell knows it; `known` is false where it has loaded no such extension
// (it answers an empty dictionary then).
struct ExtensionInfo {
    bool known = false;
    // Absent where the shell sent no number for it.
    std::optional<int> state;
    // Listed in the enabled-extensions setting (what the user asked for, not what runs).
    bool enabled = false;
    // Why the shell could not run it, in the error state.
    std::string error;
    // Its metadata's shell-version: the versions of GNOME Shell it was made for.
    std::vector<std::string> shell_versions;
};

inline bool in_state(const ExtensionInfo& info, ExtensionState state) {
    return info.state && *info.state == static_cast<int>(state);
}

// The shell's extension system as a whole.
struct ExtensionSystem {
    std::string shell_version;
    // False where the user has turned all user extensions off (disable-user-extensions).
    bool user_extensions_enabled = true;
};

// GetExtensionInfo(uuid) of the shell whose unique name is `shell`. Throws
// std::runtime_error saying the shell did not answer by `deadline` or does not offer the
// interface; a reply of the wrong shape throws too.
ExtensionInfo read_extension_info(const dbus::Bus& bus, const std::string& shell,
                                  const std::string& uuid, dbus::Clock::time_point deadline);

// The interface's ShellVersion and UserExtensionsEnabled properties, the same way.
ExtensionSystem read_extension_system(const dbus::Bus& bus, const std::string& shell,
                                      dbus::Clock::time_point deadline);

}  // namespace velvane::gnome
