// The names of velvane's GNOME Shell extension on the session bus, shared by the finder and
// the check that the extension is installed (gnome/extension/ holds the extension itself).
#pragma once

// The uuid, the interface's version and the shell versions, made from the extension's metadata.json.
#include "gnome/extension_metadata.hpp"

namespace velvane::gnome {

// The extension exports its object on GNOME Shell's own connection.
inline constexpr const char* kShellName = "org.gnome.Shell";
inline constexpr const char* kObjectPath = "/org/velvane/Windows";
inline constexpr const char* kInterface = "org.velvane.Windows";

// The extension's own errors.
inline constexpr const char* kWindowGone = "org.velvane.Windows.Error.WindowGone";
inline constexpr const char* kCaptureFailed = "org.velvane.Windows.Error.CaptureFailed";
// A second Capture from a caller whose first has not ended.
inline constexpr const char* kBusy = "org.velvane.Windows.Error.Busy";
inline constexpr const char* kFailed = "org.velvane.Windows.Error.Failed";

}  // namespace velvane::gnome
