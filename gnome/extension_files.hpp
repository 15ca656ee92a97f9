// Where velvane's GNOME Shell extension is on disk: the copy this velvane carries beside its
// module, and a copy installed where GNOME Shell looks for extensions.
#pragma once

#include <string>

namespace velvane::gnome {

// The extension as the zip `gnome-extensions install` takes, which the build puts beside the
// module (in the build tree and in the wheel alike): an absolute path, whether or not the file
// is there; "" where the module's own path is unknown.
std::string bundled_extension();

// The folder of an installed copy of the extension `uuid` (one holding its metadata.json),
// where GNOME Shell looks when it starts: the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share), then the system's ($XDG_DATA_DIRS); "" where there is none.
std::string installed_extension_folder(const std::string& uuid);

}  // namespace velvane::gnome
