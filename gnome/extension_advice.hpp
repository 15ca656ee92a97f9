// What velvane tells the user when GNOME Shell does not run velvane's extension as this
// velvane needs it: which case it is (not installed, not enabled, too old or newer, refused,
// failed) and exactly what to do, with VELVANE_BACKEND=x11 as the way to the XWayland windows
// meanwhile.
#pragma once

#include <optional>
#include <string>

#include "gnome/shell_extensions.hpp"

namespace velvane::gnome {

// Everything the advice depends on, read from the shell and the disk.
struct ExtensionFacts {
    ExtensionInfo info;
    ExtensionSystem system;
    // A copy installed where the shell looks (installed_extension_folder), "" where none.
    std::string installed_folder;
    // This velvane's zip of the extension (bundled_extension), and whether it is there.
    std::string bundle;
    bool bundle_present = false;
};

// The error message for an extension that the shell does not run, or "" where it runs
// (state active), which leaves the interface's version to check.
std::string advice_for(const ExtensionFacts& facts);

// The error message for a running extension whose Version() answered `answered` (nullopt: it
// offers no Version at all), or "" where that is this velvane's interface version.
std::string advice_for_version(std::optional<unsigned> answered, const ExtensionFacts& facts);

// The error message for a shell that did not answer (`why`: which question, and the D-Bus
// failure or that the deadline passed).
std::string advice_for_silent_shell(const std::string& why);

}  // namespace velvane::gnome
