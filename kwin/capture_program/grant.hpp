// The capture helper's grant: the desktop file through which KWin up to 6.7 lets it capture.
#pragma once

#include <string>

namespace velvane::kwin {

// The desktop file that grants the helper at `helper` (an absolute, resolved path): one per
// installed helper, under the user's data folder ($XDG_DATA_HOME, default ~/.local/share).
// Throws std::runtime_error when neither variable names an absolute folder.
std::string grant_file(const std::string& helper);

// The desktop file's text for `helper`.
std::string grant_entry(const std::string& helper);

// Writes (or removes) this program's desktop file, then has KDE's service cache rebuilt; a
// grant returns once KWin on the session bus honours it (or there is no KWin to ask). Says what
// it did on standard output, or why not on standard error. The exit status.
int grant();
int revoke();

}  // namespace velvane::kwin
