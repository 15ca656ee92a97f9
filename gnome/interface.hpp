// The names of velvane's GNOME Shell extension on the session bus, shared by the finder and
// the check that the extension is installed (gnome/extension/ holds the extension itself).
#pragma once

namespace velvane::gnome {

// The extension exports its object on GNOME Shell's own connection.
inline constexpr const char* kShellName = "org.gnome.Shell";
inline constexpr const char* kExtensionUuid = "velvane@velvane";
inline constexpr const char* kObjectPath = "/org/velvane/Windows";
inline constexpr const char* kInterface = "org.velvane.Windows";
// The interface this velvane speaks: the extension's Version() answers its metadata.json's
// "version", which must say the same.
inline constexpr unsigned kInterfaceVersion = 3;
// The shell versions the extension was tested on, as its metadata.json lists them.
inline constexpr const char* kTestedShellVersions = "50";

// The extension's own errors.
inline constexpr const char* kWindowGone = "org.velvane.Windows.Error.WindowGone";
inline constexpr const char* kCaptureFailed = "org.velvane.Windows.Error.CaptureFailed";
// A second Capture from a caller whose first has not ended.
inline constexpr const char* kBusy = "org.velvane.Windows.Error.Busy";
inline constexpr const char* kFailed = "org.velvane.Windows.Error.Failed";

}  // namespace velvane::gnome
