// velvane's KWin script and its file: private, never through something already there, gone
// after the call, and with no caller's or window's text in its source.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/exceptions.hpp"
#include "kwin/finder.hpp"
#include "kwin/script.hpp"
#include "tests/kwin/fake_kwin.hpp"

namespace velvane::kwin::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Runs the finder against a fake KWin on a private bus that records each script it is given, then
// compares the recorded path, mode, owner, text and task with what velvane should have written.
// The other tests need no bus: they build a ScriptFile directly in a private runtime folder, or
// pass script_source values it must refuse. A fixed token makes the file's path known in advance.
// In the bus tests the runtime folder and the bus come first, then the fake, then the finder that
// talks to it.
const std::string kToken(32, 'a');

TEST(KWinScriptFile, IsPrivateWhileKWinReadsItAndGoneAfter) {
    VELVANE_NEED("dbus-daemon");
    PrivateRuntime runtime;
    PrivateBus bus;
    FakeKWin kwin(bus, Play::answer);
    FinderKWin finder(bus.connect(), std::chrono::milliseconds(2000));
    finder.get_all_titles();
    // One query loads one script. The assertion stops the test before an empty list is indexed.
    ASSERT_EQ(kwin.seen().size(), 1u);
    // Mode, owner and file type come from this record because the file itself no longer exists
    // once the query has returned.
    const Seen seen = kwin.seen()[0];
    EXPECT_EQ(std::filesystem::path(seen.path).parent_path(), runtime.path());
    EXPECT_TRUE(seen.regular);
    EXPECT_EQ(seen.mode, 0600u);
    EXPECT_EQ(seen.owner, getuid());
    EXPECT_FALSE(std::filesystem::exists(seen.path));
    EXPECT_THAT(runtime.files(), IsEmpty());
}

// The search text reaches the script as data it asks for, and the filter runs in velvane.
TEST(KWinScriptFile, CallerTextIsNeverInTheSource) {
    VELVANE_NEED("dbus-daemon");
    PrivateRuntime runtime;
    PrivateBus bus;
    FakeKWin kwin(bus, Play::answer);
    FinderKWin finder(bus.connect(), std::chrono::milliseconds(2000));
    const std::string hostile = "\"); workspace.activeWindow.closeWindow(); (\"";
    EXPECT_THROW(finder.get_window_by_title(hostile), core::exceptions::WindowDoesNotFoundException);
    auto windows = finder.get_all_windows();
    windows[0]->move(core::Point(-7, 9));
    ASSERT_EQ(kwin.seen().size(), 3u);
    for (const auto& seen : kwin.seen()) {
        EXPECT_THAT(seen.text, Not(HasSubstr("closeWindow(); (")));
        const std::string service = quoted_value(seen.text, "service");
        const std::string token = quoted_value(seen.text, "token");
        // Byte for byte velvane's fixed text, with only its own address and the token in it.
        EXPECT_EQ(seen.text, script_source(service, token, Dialect::plasma6));
    }
    EXPECT_EQ(nlohmann::json::parse(kwin.seen()[0].task)["op"], "list");
    EXPECT_EQ(nlohmann::json::parse(kwin.seen()[2].task),
              (nlohmann::json{{"op", "move"}, {"x", -7}, {"y", 9}, {"id", window_a()["id"]}}));
}

TEST(KWinScriptFile, NeverWritesThroughWhatIsAlreadyThere) {
    PrivateRuntime runtime;
    const std::string victim = runtime.path() + "/victim";
    std::ofstream(victim) << "untouched";
    const std::string path = runtime.path() + "/velvane-kwin-" + kToken + ".js";
    // The link points to an existing file: an ordinary open for writing would follow it and empty
    // the victim.
    std::filesystem::create_symlink(victim, path);
    try {
        // When the constructor throws, the destructor does not run, so any cleanup on this path is
        // the constructor's own and must leave the link alone.
        ScriptFile file(kToken, "script");
        ADD_FAILURE() << "the script was written through " << path;
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("cannot create its KWin script file"));
    }
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(std::filesystem::is_symlink(path)) << "velvane removed a file not its own";
}

TEST(KWinScriptFile, NeedsTheRuntimeFolder) {
    PrivateRuntime runtime;
    // Done after the private runtime is set up, so that the variable is absent just when the file
    // is created.
    unsetenv("XDG_RUNTIME_DIR");
    try {
        ScriptFile file(kToken, "script");
        ADD_FAILURE() << "a script file was written without XDG_RUNTIME_DIR";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("XDG_RUNTIME_DIR"));
    }
}

// The two values for script_source. Each case spoils one of them, and its name says which.
struct Spliced {
    const char* name;
    const char* unique_name;
    const char* token;
};

void PrintTo(const Spliced& values, std::ostream* out) { *out << values.name; }

class KWinScriptValues : public ::testing::TestWithParam<Spliced> {};

// The two values that go into the source are refused unless in their strict forms.
TEST_P(KWinScriptValues, AreRefusedOutsideTheirForms) {
    EXPECT_THROW(script_source(GetParam().unique_name, GetParam().token, Dialect::plasma6),
                 std::invalid_argument);
}

// The line break case matters because a pattern whose end also matches before a final newline
// would accept it. The well-known name is a valid bus name, yet it is refused: only the unique
// form, starting with a colon, may go in.
INSTANTIATE_TEST_SUITE_P(
    Forms, KWinScriptValues,
    ::testing::Values(Spliced{"quote_in_name", ":1.2\"); x(); (\"", "00000000000000000000000000000000"},
                      Spliced{"well_known_name", "org.kde.KWin", "00000000000000000000000000000000"},
                      Spliced{"line_break_in_name", ":1.2\n", "00000000000000000000000000000000"},
                      Spliced{"short_token", ":1.2", "abc"},
                      Spliced{"quote_in_token", ":1.2", "0000000000000000000000000000000\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velvane::kwin::testing
