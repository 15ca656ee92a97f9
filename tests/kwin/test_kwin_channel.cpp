// The KWin channel against a stand-in KWin on a private bus: a call's answer, and each way a
// round can fail, every one ending with nothing loaded in KWin, no script file left, and the
// finder answering again once KWin does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/exceptions.hpp"
#include "kwin/dialect.hpp"
#include "kwin/finder.hpp"
#include "tests/kwin/fake_kwin.hpp"

namespace velvane::kwin::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::chrono::milliseconds kTimeout{500};

class KWinChannel : public ::testing::Test {
protected:
    void SetUp() override { VELVANE_NEED("dbus-daemon"); }
    // The finder's own answer once the stand-in plays the script right.
    void expect_usable_again(FakeKWin& kwin, FinderKWin& finder) {
        kwin.play(Play::answer);
        EXPECT_EQ(finder.get_all_titles(), (std::vector<std::string>{"alpha", "beta"}));
    }
    void expect_clean(FakeKWin& kwin) {
        EXPECT_THAT(kwin.loaded(), IsEmpty()) << "a script is still loaded in KWin";
        EXPECT_THAT(runtime_.files(), IsEmpty()) << "a script file is left";
    }

    PrivateRuntime runtime_;
};

struct Fault {
    const char* name;
    Play play;
    const char* message;  // what the error says
    // Whether the script is unloaded when the call returns: a frozen KWin unloads it once
    // it thaws.
    bool unloaded_at_once = true;
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class KWinFaults : public KWinChannel, public ::testing::WithParamInterface<Fault> {};

TEST_P(KWinFaults, FailClearlyAndLeaveNothingBehind) {
    PrivateBus bus;
    FakeKWin kwin(bus, GetParam().play);
    FinderKWin finder(bus.connect(), kTimeout);
    try {
        finder.get_all_titles();
        ADD_FAILURE() << "the call did not fail";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
    }
    if (GetParam().unloaded_at_once) expect_clean(kwin);
    ASSERT_TRUE(eventually([&] { return kwin.thawed(); }));
    expect_usable_again(kwin, finder);
    expect_clean(kwin);
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, KWinFaults,
    ::testing::Values(
        Fault{"script_throws", Play::fail,
              "velvane's KWin script failed: TypeError: w.setMaximize is not a function"},
        Fault{"load_refused", Play::refuse_load, "KWin refused to load velvane's script (loadScript answered -1)"},
        Fault{"silent_script", Play::silent, "KWin did not answer velvane within 500 ms"},
        Fault{"kwin_frozen", Play::freeze, "KWin did not answer velvane within 500 ms", false},
        // The load itself goes unanswered: its unloading was sent before it, and is queued.
        Fault{"kwin_frozen_at_load", Play::freeze_on_load,
              "KWin did not answer velvane within 500 ms: loadScript", false},
        // Only KWin's own connection answers: a forged answer alone is no answer at all.
        Fault{"spoofed_answer_alone", Play::spoof_alone, "KWin did not answer velvane within 500 ms"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program on the same KWin, loading and unloading scripts of its own.
class ScriptUser {
public:
    explicit ScriptUser(const PrivateBus& bus) : bus_(bus.connect()) {}
    int load(const std::string& name) {
        auto call = bus_.method_call({kKWinName, "/Scripting", "org.kde.kwin.Scripting"}, "loadScript");
        const std::string path = "/nonexistent/" + name + ".js";
        call.append("ss", path.c_str(), name.c_str());
        std::int32_t id = -1;
        bus_.call(call, soon()).read("i", &id);
        return id;
    }
    void unload(const std::string& name) {
        auto call = bus_.method_call({kKWinName, "/Scripting", "org.kde.kwin.Scripting"}, "unloadScript");
        call.append("s", name.c_str());
        bus_.call(call, soon());
    }

private:
    dbus::Bus bus_;
};

struct Race {
    const char* name;
    Play play;
    // Whether another program's unload has left a number that velvane's load gets again.
    bool reused_number;
};

void PrintTo(const Race& race, std::ostream* out) { *out << race.name; }

class KWinBesideOthers : public KWinChannel, public ::testing::WithParamInterface<Race> {};

// Each call is answered by velvane's own script, whatever number KWin gave it; another
// program's script stays loaded, and is run by velvane only where KWin's own list of objects
// could not show the number was taken.
TEST_P(KWinBesideOthers, AnswerFromItsOwnScriptAndLeaveTheOthersAlone) {
    PrivateBus bus;
    FakeKWin kwin(bus, Play::answer);
    ScriptUser other(bus);
    if (GetParam().reused_number) {
        ASSERT_EQ(other.load("other-a"), 0);
        ASSERT_EQ(other.load("other-b"), 1);
        other.unload("other-a");  // the next load is numbered 1 again
    }
    kwin.play(GetParam().play);
    FinderKWin finder(bus.connect(), kTimeout);
    EXPECT_EQ(finder.get_all_titles(), (std::vector<std::string>{"alpha", "beta"}));
    std::vector<std::string> ran;
    for (const auto& seen : kwin.seen()) ran.push_back(seen.path);
    if (GetParam().play == Play::answer) {
        EXPECT_THAT(ran, ::testing::Not(::testing::Contains(HasSubstr("other-"))))
            << "velvane ran another's script";
    }
    EXPECT_EQ(kwin.loaded(), GetParam().reused_number ? std::vector<std::string>{"other-b"}
                                                      : std::vector<std::string>{});
    EXPECT_THAT(runtime_.files(), IsEmpty()) << "a script file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Races, KWinBesideOthers,
    ::testing::Values(
        Race{"number_of_a_loaded_script", Play::answer, true},
        // Plasma 5 lists its scripts' objects under / by their numbers alone.
        Race{"number_of_a_loaded_script_on_plasma5", Play::plasma5, true},
        // Another program's load came between velvane's look at KWin's objects and its load.
        Race{"number_taken_after_the_look", Play::stale_listing, true},
        // Other programs load and unload as fast as velvane looks: each look shows the number
        // taken, yet the load has an object of its own.
        Race{"every_number_listed", Play::crowded_listing, false},
        // The object's path was taken at the load and freed since: not Plasma 5.
        Race{"no_object_on_plasma6", Play::no_object, false},
        // KWin gives up another name of its own: it has not left.
        Race{"kwin_releases_another_name", Play::release_other, false}),
    [](const auto& info) { return std::string(info.param.name); });

// KWin 5.27 (its supportInformation says so) offers a script at /<id>: each round runs there,
// with the script's own text in Plasma 5's dialect.
TEST_F(KWinChannel, SpeaksPlasma5sDialectToKWin527) {
    PrivateBus bus;
    FakeKWin kwin(bus, Play::plasma5);
    FinderKWin finder(bus.connect(), kTimeout);
    EXPECT_EQ(finder.get_all_titles(), (std::vector<std::string>{"alpha", "beta"}));
    auto alpha = finder.get_all_windows()[0];
    alpha->move(core::Point(3, 4));
    // Its getWindowInfo has no pid: a round tells it.
    EXPECT_EQ(*alpha->get_process_id(), 101);
    EXPECT_EQ(*alpha->get_title(), "alpha");
    ASSERT_EQ(kwin.seen().size(), 4u);
    for (const auto& seen : kwin.seen()) {
        EXPECT_EQ(seen.text, script_source(quoted_value(seen.text, "service"),
                                           quoted_value(seen.text, "token"), Dialect::plasma5));
        EXPECT_FALSE(seen.task.empty()) << "a round's script did not run";
    }
    expect_clean(kwin);
}

// VELVANE_KWIN_DEBUG prints each round, task and answer or failure, for a user's bug report;
// unset, a round prints nothing.
TEST_F(KWinChannel, DebugSwitchPrintsEachRound) {
    PrivateBus bus;
    FakeKWin kwin(bus, Play::answer);
    setenv("VELVANE_KWIN_DEBUG", "1", 1);
    FinderKWin debugged(bus.connect(), kTimeout);
    unsetenv("VELVANE_KWIN_DEBUG");
    FinderKWin quiet(bus.connect(), kTimeout);
    ::testing::internal::CaptureStderr();
    debugged.get_all_titles();
    kwin.play(Play::fail);
    EXPECT_THROW(debugged.get_all_titles(), std::runtime_error);
    kwin.play(Play::answer);
    quiet.get_all_titles();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(printed, HasSubstr("velvane KWin round (plasma6): task {\"op\":\"list\"} -> answer "
                                   "{\"windows\":[{"));
    EXPECT_THAT(printed, HasSubstr("velvane KWin round (plasma6): task {\"op\":\"list\"} -> failed: "
                                   "velvane's KWin script failed: TypeError"));
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
    expect_clean(kwin);
}

struct Version {
    const char* name;
    const char* support_information;
    std::optional<Dialect> dialect;
    const char* refusal = nullptr;  // what a KWin velvane does not serve is told
};

void PrintTo(const Version& version, std::ostream* out) { *out << version.name; }

class KWinVersions : public ::testing::TestWithParam<Version> {};

TEST_P(KWinVersions, TellTheDialect) {
    const auto& version = GetParam();
    if (!version.refusal) {
        EXPECT_EQ(dialect_of(version.support_information), version.dialect);
        return;
    }
    try {
        dialect_of(version.support_information);
        ADD_FAILURE() << "an older KWin was not refused";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), version.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SupportInformation, KWinVersions,
    ::testing::Values(
        Version{"plasma_5_27", "Version\n=======\nKWin version: 5.27.5\nQt Version: 5.15.8\n",
                Dialect::plasma5},
        Version{"plasma_6_3", "KWin version: 6.3.6\n", Dialect::plasma6},
        Version{"plasma_6_7", "KWin version: 6.7.4\n", Dialect::plasma6},
        Version{"a_later_major", "KWin version: 10.0.1\n", Dialect::plasma6},
        Version{"plasma_5_24", "KWin version: 5.24.7\nQt Version: 5.15.3\n", std::nullopt,
                "this KWin is version 5.24.7; velvane serves the KWin of KDE Plasma 5.27 and of "
                "Plasma 6"},
        Version{"no_version_line", "Compositing Type: QPainter\n", std::nullopt},
        Version{"no_number", "KWin version: unknown\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KWinChannel, TakesTheAnswerOfKWinAloneAndRefusesAForgedOne) {
    PrivateBus bus;
    FakeKWin kwin(bus, Play::spoof);
    FinderKWin finder(bus.connect(), kTimeout);
    EXPECT_EQ(finder.get_all_titles(), (std::vector<std::string>{"alpha", "beta"}));
    ASSERT_EQ(kwin.seen().size(), 1u);
    EXPECT_EQ(kwin.seen()[0].spoof_refusal, "org.velvane.Error.Failed");
    expect_clean(kwin);
}

class KWinGone : public KWinChannel, public ::testing::WithParamInterface<Play> {};

TEST_P(KWinGone, MidCallThenBack) {
    PrivateBus bus;
    FinderKWin finder(bus.connect(), std::chrono::milliseconds(3000));
    {
        FakeKWin kwin(bus, GetParam());
        const auto start = std::chrono::steady_clock::now();
        try {
            finder.get_all_windows();
            ADD_FAILURE() << "the call did not fail";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr("KWin left the session bus during velvane's call"));
        }
        // Noticed when KWin leaves, not at the deadline.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
        EXPECT_TRUE(kwin.gone());
    }
    try {
        finder.get_all_windows();
        ADD_FAILURE() << "the call without KWin did not fail";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("KWin is not running on this session bus"));
    }
    FakeKWin back(bus, Play::answer);
    expect_usable_again(back, finder);
    expect_clean(back);
}

// KWin leaves while the script runs, or while velvane waits for run() itself to return.
INSTANTIATE_TEST_SUITE_P(Moments, KWinGone, ::testing::Values(Play::vanish, Play::vanish_on_run),
                         [](const auto& info) {
                             return std::string(info.param == Play::vanish ? "while_running"
                                                                           : "while_starting");
                         });

TEST_F(KWinChannel, AWindowGoneBetweenListingAndActionIsInvalid) {
    PrivateBus bus;
    FakeKWin kwin(bus, Play::answer);
    FinderKWin finder(bus.connect(), kTimeout);
    auto windows = finder.get_all_windows();
    ASSERT_EQ(windows.size(), 2u);
    // The stand-in describes only alpha: beta closed after the listing.
    EXPECT_EQ(*windows[0]->get_title(), "alpha");
    EXPECT_FALSE(*windows[1]->is_valid());
    EXPECT_THROW(windows[1]->move(core::Point(1, 2)), core::exceptions::WindowDoesNotValidException);
    EXPECT_THROW(windows[1]->get_size(), core::exceptions::WindowDoesNotValidException);
    expect_clean(kwin);
}

TEST(KWinSessionBus, MissingSessionBusIsAClearError) {
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string saved = old ? old : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velvane/bus", 1);
    try {
        FinderKWin finder;
        ADD_FAILURE() << "a finder without a session bus was made";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("cannot connect to the D-Bus bus"));
    }
    if (old) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace velvane::kwin::testing
