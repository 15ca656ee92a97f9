// Where velvane's GNOME Shell extension is on disk: the copy this velvane carries beside its
// module, and a copy installed where GNOME Shell looks for extensions.
#pragma once

#include <string>

namespace velvane::gnome {

// Whether GNOME Shell `shell_version` ("48.7") loads the extension's ES-module form rather than
// the legacy one; a version velvane cannot read counts as a new shell.
bool loads_modules(const std::string& shell_version);

// The extension as the zip `gnome-extensions install` takes, in the form GNOME Shell
// `shell_version` loads, which the build puts beside the module (in the build tree and in the
// wheel alike): an absolute path, whether or not the file is there; "" where the module's own
// path is unknown.
std::string bundled_extension(const std::string& shell_version);

// The folder of an installed copy of the extension `uuid` (one holding its metadata.json),
// where GNOME Shell looks when it starts: the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share), then the system's ($XDG_DATA_DIRS); "" where there is none.
std::string installed_extension_folder(const std::string& uuid);

}  // namespace velvane::gnome
