// The extension check's messages for the states a headless GNOME Shell 50 cannot be brought into
// for real (a newer shell, user extensions switched off, an extension that failed with a reason,
// one the shell keeps enabled but never starts, a velvane built without the zip); the states it
// can show are checked against the real shell in test_gnome_extension_state.py.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gnome/extension_advice.hpp"
#include "gnome/extension_files.hpp"

namespace velvane::gnome {
namespace {

struct Case {
    const char* name;
    ExtensionFacts facts;
    std::vector<std::string> says;
    std::vector<std::string> never_says;
};

// Names the row in a failure rather than its bytes.
void PrintTo(const Case& row, std::ostream* out) { *out << row.name; }

ExtensionFacts facts(int state, bool enabled, std::string shell, std::vector<std::string> versions = {"50"}) {
    ExtensionFacts made;
    made.info.known = true;
    made.info.state = state;
    made.info.enabled = enabled;
    made.info.shell_versions = std::move(versions);
    made.system.shell_version = std::move(shell);
    made.bundle = "/site/velvane-gnome/velvane@velvane.shell-extension.zip";
    made.bundle_present = true;
    return made;
}

ExtensionFacts failed_with(std::string error) {
    auto made = facts(3, true, "50.5");
    made.info.error = std::move(error);
    return made;
}

ExtensionFacts user_extensions_off() {
    auto made = facts(6, false, "50.5");
    made.system.user_extensions_enabled = false;
    return made;
}

ExtensionFacts without_bundle() {
    ExtensionFacts made;
    made.system.shell_version = "50.5";
    made.bundle = "/build/velvane-gnome/velvane@velvane.shell-extension.zip";
    return made;
}

const Case kCases[] = {
    {"NewerShellThanTested", facts(4, true, "51.1"),
     {"GNOME Shell 51.1 refuses", "made for GNOME Shell 42 to 50 only", "needs a velvane newer"},
     {"install --force"}},
    {"OlderShellThanAnyMadeFor", facts(4, true, "41.9"),
     {"GNOME Shell 41.9 refuses", "made for GNOME Shell 42 to 50 only", "needs GNOME Shell 42 or later"},
     {"install --force", "newer"}},
    {"UserExtensionsOff", user_extensions_off(),
     {"GNOME Shell 50.5 has user extensions switched off",
      "`gsettings set org.gnome.shell disable-user-extensions false`"},
     {"gnome-extensions enable"}},
    {"FailedWithReason", failed_with("SyntaxError: unexpected token"),
     {"GNOME Shell 50.5 could not run", "SyntaxError: unexpected token",
      "`gnome-extensions install --force '/site/velvane-gnome/velvane@velvane.shell-extension.zip'`",
      "log out and in once"},
     {}},
    {"EnabledButNeverStarted", facts(2, true, "50.5"),
     {"GNOME Shell 50.5 has", "enabled but does not run it", "inactive", "log out and in once",
      "`gnome-extensions info velvane@velvane`"},
     {}},
    {"BuiltWithoutTheZip", without_bundle(),
     {"is not installed", "a GNOME Shell 50.5 Wayland session", "this velvane carries none",
      "build velvane from its source"},
     {"`gnome-extensions install --force '"}},
};

class ExtensionAdvice : public testing::TestWithParam<Case> {};

TEST_P(ExtensionAdvice, SaysWhatIsWrongAndWhatToDo) {
    const auto& c = GetParam();
    std::string message = advice_for(c.facts);
    for (const auto& words : c.says) EXPECT_THAT(message, testing::HasSubstr(words));
    for (const auto& words : c.never_says) EXPECT_THAT(message, testing::Not(testing::HasSubstr(words)));
    EXPECT_THAT(message, testing::HasSubstr("VELVANE_BACKEND=x11"));
}

INSTANTIATE_TEST_SUITE_P(States, ExtensionAdvice, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A path with a quote in it reaches the install command as the shell reads it back.
TEST(ExtensionAdviceQuoting, QuotesTheZipsPathForAPosixShell) {
    auto made = facts(3, true, "50.5");
    made.bundle = "/home/o'neil/velvane-gnome/velvane@velvane.shell-extension.zip";
    EXPECT_THAT(advice_for(made), testing::HasSubstr("--force '/home/o'\\''neil/velvane-gnome/"));
}

// The zip velvane names is the form the running shell loads: the legacy one before 45, the
// ES-module one from 45 on and for a version it cannot read.
TEST(ExtensionForms, TheZipNamedIsTheFormTheShellLoads) {
    const std::string legacy = "/velvane-gnome/legacy/velvane@velvane.shell-extension.zip";
    const std::string modules = "/velvane-gnome/velvane@velvane.shell-extension.zip";
    const std::pair<const char*, const std::string*> kShells[] = {
        {"42.9", &legacy}, {"43.9", &legacy}, {"44", &legacy}, {"45.0", &modules},
        {"48.7", &modules}, {"50.5", &modules}, {"", &modules}, {"unknown", &modules},
    };
    for (const auto& [version, form] : kShells)
        EXPECT_THAT(bundled_extension(version), testing::EndsWith(*form)) << "GNOME Shell " << version;
}

}  // namespace
}  // namespace velvane::gnome
