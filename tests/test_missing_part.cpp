// The error for a part left out of the build: the part, what it serves, why, and both ways out,
// for a part whose needs were missing and for one turned off.
#include <gtest/gtest.h>

#include "core/missing_part.hpp"

namespace {

using velvane::core::built_without;
using velvane::core::MissingPart;

struct Case {
    MissingPart missing;
    const char* expected;
};

TEST(MissingPart, NamesThePartWhyAndBothWaysOut) {
    const Case cases[] = {
        {{"KWin's channel", "KDE Plasma's windows", "the development files of libsystemd's sd-bus",
          "libsystemd-dev", ""},
         "velvane was built without KWin's channel, through which it reaches KDE Plasma's "
         "windows: the development files of libsystemd's sd-bus were missing when velvane was "
         "built. Either install them (Debian's libsystemd-dev) and reinstall velvane, or install "
         "velvane's binary wheel (velvane-<version>-cp314-cp314-manylinux_*.whl), which has every "
         "part."},
        {{"GNOME Shell's channel", "GNOME's windows", "", "", "VELVANE_DBUS"},
         "velvane was built without GNOME Shell's channel, through which it reaches GNOME's "
         "windows: VELVANE_DBUS=OFF left it out when velvane was built. Either reinstall velvane "
         "without VELVANE_DBUS=OFF, or install velvane's binary wheel "
         "(velvane-<version>-cp314-cp314-manylinux_*.whl), which has every part."},
    };
    for (const Case& c : cases) EXPECT_EQ(built_without(c.missing), c.expected);
}

}  // namespace
