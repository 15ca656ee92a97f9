// The capture helper as a program: it does nothing but capture a window named by a KWin id, and
// writes its grant only when asked, only into the data folder, naming its own resolved path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/private_bus.hpp"
#include "tests/kwin/program_output.hpp"
#include "tests/support/temporary_folder.hpp"

namespace velvane::kwin {
namespace {

using namespace testing_support;

// Resolved once, before any test runs; canonical() throws if the helper is not there. The tests
// compare this string with the path the helper writes in its Exec line and messages, so a symbolic
// link left unresolved in it would make those comparisons fail.
const std::string kHelper = std::filesystem::canonical(VELVANE_TEST_CAPTURE_HELPER).string();

struct ArgumentCase {
    // Becomes the end of the test's name, so it must be unique in the suite and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::string> arguments;
    // Compared whole, not searched for: an empty string demands that standard output stays empty.
    const char* report;  // what it prints on standard output
};
// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// ArgumentCase; without it a failure would show the struct's raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class Arguments : public testing::TestWithParam<ArgumentCase> {};

// Anything but one well-formed id (or --grant, --revoke) is refused before any bus is reached.
TEST_P(Arguments, AreRefusedBeforeAnyCall) {
    std::vector<std::string> args{kHelper};
    args.insert(args.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    // No socket exists at this address, so the run cannot reach the bus of the session the tests
    // run in.
    const auto output = run_program(args, {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}});
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(output.out, GetParam().report);
}

// The malformed ids each break one rule. The underscore, the brackets and the final "g" keep the
// right length of 38 characters, so checking length alone would let them pass; the tail follows a
// complete id, so matching only the beginning would too. The last case is well formed and gets as
// far as the check of descriptor 3, hence the one report that is not empty, still with status 2.
INSTANTIATE_TEST_SUITE_P(
    KWin, Arguments,
    testing::Values(
        ArgumentCase{"none", {}, ""},
        ArgumentCase{"not_an_id", {"window"}, ""},
        ArgumentCase{"id_without_braces", {"0a1b2c3d-4e5f-4061-8798-a9babbccddee"}, ""},
        ArgumentCase{"id_with_a_tail", {"{0a1b2c3d-4e5f-4061-8798-a9babbccddee}x"}, ""},
        ArgumentCase{"id_in_brackets", {"[0a1b2c3d-4e5f-4061-8798-a9babbccddee]"}, ""},
        ArgumentCase{"id_with_an_underscore", {"{0a1b2c3d_4e5f-4061-8798-a9babbccddee}"}, ""},
        ArgumentCase{"id_not_hexadecimal", {"{0a1b2c3d-4e5f-4061-8798-a9babbccddeg}"}, ""},
        ArgumentCase{"two_ids",
                     {"{0a1b2c3d-4e5f-4061-8798-a9babbccddee}", "{0a1b2c3d-4e5f-4061-8798-a9babbccddee}"}, ""},
        ArgumentCase{"grant_with_more", {"--grant", "/elsewhere"}, ""},
        ArgumentCase{"help_with_more", {"--help", "--grant"}, ""},
        ArgumentCase{"id_but_no_pipe", {"{0a1b2c3d-4e5f-4061-8798-a9babbccddee}"},
                     "failed velvane-kwin-capture needs the pixels' pipe open for writing as its "
                     "descriptor 3\n"}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

TEST(KWinCaptureHelp, SaysHowToUseItOnStandardOutputAndSucceeds) {
    for (const char* help : {"--help", "-h"}) {
        const auto output = run_program({kHelper, help}, {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}});
        EXPECT_EQ(output.status, 0) << help;
        // rfind with position 0 can match only at the very start, so this demands that the usage
        // line comes first.
        EXPECT_EQ(output.out.rfind("usage: velvane-kwin-capture --grant | --revoke", 0), 0u) << output.out;
        EXPECT_NE(output.out.find("returns once KWin honours it"), std::string::npos) << output.out;
        // What the grant opens, said where the user grants it.
        EXPECT_NE(output.out.find("any program\nof yours that runs this helper can capture any window"),
                  std::string::npos) << output.out;
    }
}

// A file that cannot be opened reads as empty text, so the caller's search for a line fails
// instead of throwing.
std::string text_of(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns folders as well as files, at every depth and in no promised order; callers must count
// both.
std::vector<std::filesystem::path> files_under(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    // The iterator throws on a missing folder; here that simply means nothing was written.
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

TEST(KWinCaptureGrant, WritesOneDesktopFileForItselfAndRevokeRemovesIt) {
    TemporaryFolder folder;
    // Neither "data" nor "nested" exists yet, so the helper has to make them itself, which the
    // 0700 check below relies on.
    const std::string data = folder / "data/nested";
    std::filesystem::create_directories(folder / "home");
    std::filesystem::create_directories(folder / "no-programs");
    // No kbuildsycoca6 here: the helper says KDE's cache catches up by itself.
    // No session bus either: no KWin to wait for, which reads the grant when it starts.
    const Environment environment{{"XDG_DATA_HOME", data},
                                  {"HOME", folder / "home"},
                                  {"PATH", folder / "no-programs"},
                                  {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}};
    // The helper starts although PATH leads to an empty folder, because kHelper is an absolute
    // path.
    const auto granted = run_program({kHelper, "--grant"}, environment);
    ASSERT_EQ(granted.status, 0) << granted.out;
    EXPECT_NE(granted.out.find("Undo it with: " + kHelper + " --revoke"), std::string::npos) << granted.out;
    EXPECT_NE(granted.out.find("kbuildsycoca6 is not on PATH"), std::string::npos) << granted.out;
    EXPECT_NE(granted.out.find("No session bus answered here to ask KWin"), std::string::npos) << granted.out;

    const auto written = files_under(data);
    // Stops the test before written[0] and written[1] are read from a shorter list.
    ASSERT_EQ(written.size(), 2u) << "the applications folder and one desktop file, nothing else";
    const auto desktop = std::filesystem::is_directory(written[0]) ? written[1] : written[0];
    EXPECT_EQ(desktop.parent_path(), std::filesystem::path(data) / "applications");
    EXPECT_EQ(desktop.extension(), ".desktop");
    const std::string entry = text_of(desktop);
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
    // The line breaks on both sides make this match a whole line: an Exec with arguments after the
    // path would fail.
    EXPECT_NE(entry.find("\nExec=" + kHelper + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nNoDisplay=true\n"), std::string::npos) << entry;
    struct stat status {};
    ASSERT_EQ(stat(desktop.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    ASSERT_EQ(stat(data.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << "a data folder the helper made is private";
    EXPECT_TRUE(files_under(folder / "home").empty()) << "nothing in the home folder";

    // Granting again replaces the one file.
    ASSERT_EQ(run_program({kHelper, "--grant"}, environment).status, 0);
    // Still the folder and one file: a second grant under a new name would make it 3.
    EXPECT_EQ(files_under(data).size(), 2u);

    const auto revoked = run_program({kHelper, "--revoke"}, environment);
    ASSERT_EQ(revoked.status, 0) << revoked.out;
    EXPECT_FALSE(std::filesystem::exists(desktop));
    // Revoking with nothing left to remove also succeeds, so it can be repeated without harm.
    const auto again = run_program({kHelper, "--revoke"}, environment);
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("was not granted"), std::string::npos) << again.out;
}

// A session bus without KWin: the grant is written, and KWin reads it when it starts.
TEST(KWinCaptureGrant, OnABusWithoutKWinSaysKWinReadsItWhenItStarts) {
    VELVANE_NEED("dbus-daemon");
    PrivateBus bus;
    TemporaryFolder folder;
    const auto granted = run_program({kHelper, "--grant"}, {{"XDG_DATA_HOME", folder / "data"},
                                                            {"PATH", folder / "none"},
                                                            {"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    ASSERT_EQ(granted.status, 0) << granted.out;
    // Differs from the message without a session bus: here the bus answers, but nobody on it
    // offers the interface.
    EXPECT_NE(granted.out.find("No KWin on this session bus offers its screenshot interface now; KWin "
                               "reads the grant when it starts"),
              std::string::npos) << granted.out;
    // Counted inside the applications folder, so the desktop file alone makes 1, not the 2 counted
    // from the data folder above.
    EXPECT_EQ(files_under(folder / "data/applications").size(), 1u);
}

TEST(KWinCaptureGrant, WithoutXdgDataHomeGoesUnderHomesLocalShare) {
    TemporaryFolder folder;
    // The XDG rules call a relative path here invalid, so HOME decides. The home folder does not
    // exist yet either: the helper makes the whole chain down to applications.
    const Environment environment{{"XDG_DATA_HOME", "relative/is/ignored"},
                                  {"HOME", folder / "home"},
                                  {"PATH", folder / "none"}};
    // Run from the temporary folder, so that a relative folder taken anyway lands there.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    const auto granted = run_program({kHelper, "--grant"}, environment);
    // The current folder belongs to the whole process, so it is put back before the first ASSERT,
    // which would leave the test early and let later tests run from the wrong place.
    std::filesystem::current_path(here);
    ASSERT_EQ(granted.status, 0);
    const auto files = files_under(folder / "home/.local/share/applications");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(text_of(files[0]).find("Exec=" + kHelper + "\n"), std::string::npos);
    // The first part of "relative/is/ignored": it would appear here if the helper had used that
    // value from its current folder.
    EXPECT_FALSE(std::filesystem::exists(folder / "relative"));
}

}  // namespace
}  // namespace velvane::kwin
