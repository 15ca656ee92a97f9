// A part left out when velvane was built, as the build recorded it, and the error that names it
// where a user meets the desktop that part serves.
#pragma once

#include <string>
#include <string_view>

namespace velvane::core {

struct MissingPart {
    std::string_view part;      // "KWin's channel"
    std::string_view serves;    // "KDE Plasma's windows"
    std::string_view needs;     // "the development files of libsystemd's sd-bus"; "" if turned off
    std::string_view packages;  // Debian's packages that bring `needs`: "libsystemd-dev"
    std::string_view off;       // the option that turned the part off: "VELVANE_KWIN"
};

// "velvane was built without <part>, through which it reaches <serves>: <why>. Either <fix>
// and reinstall velvane, or install velvane's binary wheel, which has every part."
std::string built_without(const MissingPart& missing);

}  // namespace velvane::core
