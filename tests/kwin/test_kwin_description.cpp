// A window's description from the script's answer: KWin's floating-point frame in whole
// pixels, the client's size limits made outer ones by the decoration, "no limit" kept; and from
// KWin's own getWindowInfo map, read without a script round (against a stand-in KWin on a
// private bus), with the same validity gate and bounded like a round.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/exceptions.hpp"
#include "kwin/description.hpp"
#include "kwin/finder.hpp"
#include "kwin/window.hpp"
#include "kwin/window_info.hpp"
#include "tests/kwin/fake_kwin.hpp"

namespace velvane::kwin {
namespace {

using ::testing::HasSubstr;

constexpr int kNone = std::numeric_limits<int>::max();

nlohmann::json decorated() {
    // A 300x200 frame around a 290x170 client: 10 wide and 30 tall of decoration.
    return {{"id", "{u}"}, {"title", "t"}, {"pid", 7}, {"x", -4.4}, {"y", 10.6},
            {"width", 300}, {"height", 200}, {"client_width", 290}, {"client_height", 170},
            {"min_width", 0}, {"min_height", 50}, {"max_width", 800},
            {"max_height", 2147483647}, {"active", false}};
}

TEST(KWinDescription, IsTheFrameWithOuterLimits) {
    auto d = describe(decorated());
    EXPECT_EQ(d.x, -4);
    EXPECT_EQ(d.y, 11);
    EXPECT_EQ(d.width, 300);
    EXPECT_EQ(d.height, 200);
    EXPECT_EQ(d.min_width, 10);   // no limit of the client's, the decoration still
    EXPECT_EQ(d.min_height, 80);
    EXPECT_EQ(d.max_width, 810);
    EXPECT_EQ(d.max_height, kNone);
}

TEST(KWinDescription, MinimumIsAtLeastOnePixel) {
    auto bare = decorated();
    bare["client_width"] = 300;
    EXPECT_EQ(describe(bare).min_width, 1);
}

class KWinDescriptionFields : public ::testing::TestWithParam<const char*> {};

TEST_P(KWinDescriptionFields, MissingOrMistypedIsAClearError) {
    auto missing = decorated();
    missing.erase(GetParam());
    EXPECT_THROW(describe(missing), std::runtime_error);
    auto mistyped = decorated();
    mistyped[GetParam()] = nlohmann::json::array();
    EXPECT_THROW(describe(mistyped), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Fields, KWinDescriptionFields,
                         ::testing::Values("id", "title", "pid", "x", "width", "client_height",
                                           "min_width", "max_height", "active"));

// getWindowInfo as KWin 6 answers (frame in floating point) and as KWin 5 did (whole numbers).
nlohmann::json info_map() {
    return {{"caption", "t"}, {"pid", 7}, {"x", -4.4}, {"y", 10.6}, {"width", 300.0},
            {"height", 199.5}, {"type", 0}, {"uuid", "{u}"}, {"minimized", false}};
}

TEST(KWinWindowInfo, IsTheTitlePidAndFrameInWholePixels) {
    auto kwin5 = info_map();
    kwin5["x"] = -4;
    kwin5["y"] = 11;
    kwin5["height"] = 200;
    for (const auto& info : {info_map(), kwin5}) {
        auto d = describe_info("{u}", info);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->id, "{u}");
        EXPECT_EQ(d->title, "t");
        EXPECT_EQ(d->pid, 7);
        EXPECT_EQ(d->x, -4);
        EXPECT_EQ(d->y, 11);
        EXPECT_EQ(d->width, 300);
        EXPECT_EQ(d->height, 200);
    }
}

// What the script would not list is gone here too: KWin's empty map (an unknown id) and any
// kind but a normal window (0) or a dialog (5).
TEST(KWinWindowInfo, IsWhatTheScriptListsAlone) {
    EXPECT_FALSE(describe_info("{u}", nlohmann::json::object()));
    for (int type : {0, 5}) {
        auto info = info_map();
        info["type"] = type;
        EXPECT_TRUE(describe_info("{u}", info)) << type;
    }
    for (int type : {-1, 1, 2, 4, 6, 11}) {
        auto info = info_map();
        info["type"] = type;
        EXPECT_FALSE(describe_info("{u}", info)) << type;
    }
}

class KWinWindowInfoFields : public ::testing::TestWithParam<const char*> {};

TEST_P(KWinWindowInfoFields, MissingOrMistypedIsAClearError) {
    auto missing = info_map();
    missing.erase(GetParam());
    EXPECT_THROW(describe_info("{u}", missing), std::runtime_error);
    auto mistyped = info_map();
    mistyped[GetParam()] = nlohmann::json::array();
    EXPECT_THROW(describe_info("{u}", mistyped), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Fields, KWinWindowInfoFields,
                         ::testing::Values("caption", "x", "y", "width", "height", "type"));

// KWin 5.27's map has no pid: the window is described, its pid left to a script round; a pid
// of the wrong type is still an error.
TEST(KWinWindowInfo, WithoutAPidLeavesItUntold) {
    auto info = info_map();
    EXPECT_TRUE(describe_info("{u}", info)->pid_told);
    info.erase("pid");
    auto d = describe_info("{u}", info);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->pid_told);
    EXPECT_EQ(d->title, "t");
    info["pid"] = "7";
    EXPECT_THROW(describe_info("{u}", info), std::runtime_error);
}

// The states and class of a getWindowInfo map, as KWin 6 gives them: maximizeHorizontal and
// maximizeVertical are MaximizeMode's bits (2 and 1), not booleans.
nlohmann::json state_map(int horizontal, int vertical) {
    auto info = info_map();
    info.update({{"minimized", true}, {"keepAbove", true}, {"maximizeHorizontal", horizontal},
                 {"maximizeVertical", vertical}, {"resourceClass", "XTerm"},
                 {"resourceName", "xterm"}, {"desktopFile", "debian-xterm"}});
    return info;
}

TEST(KWinWindowState, IsMaximisedOnlyBothWays) {
    struct Case {
        nlohmann::json horizontal, vertical;
        bool maximized;
    };
    for (const auto& c : {Case{2, 1, true}, Case{0, 1, false}, Case{2, 0, false},
                          Case{0, 0, false}, Case{true, true, true}, Case{true, false, false}}) {
        auto info = state_map(0, 0);
        info["maximizeHorizontal"] = c.horizontal;
        info["maximizeVertical"] = c.vertical;
        EXPECT_EQ(describe_state(info).maximized, c.maximized) << c.horizontal << c.vertical;
    }
}

// The class is the client's own (WM_CLASS's class, the app_id), not KWin's guess at its
// desktop file.
TEST(KWinWindowState, IsTheStatesAndTheResourceClass) {
    auto state = describe_state(state_map(2, 1));
    EXPECT_TRUE(state.minimized);
    EXPECT_TRUE(state.keep_above);
    EXPECT_EQ(state.class_name, "XTerm");
    auto plain = state_map(0, 0);
    plain.update({{"minimized", false}, {"keepAbove", false}, {"resourceClass", ""}});
    state = describe_state(plain);
    EXPECT_FALSE(state.minimized);
    EXPECT_FALSE(state.keep_above);
    EXPECT_EQ(state.class_name, "");
}

class KWinWindowStateFields : public ::testing::TestWithParam<const char*> {};

TEST_P(KWinWindowStateFields, MissingOrMistypedIsAClearError) {
    auto missing = state_map(2, 1);
    missing.erase(GetParam());
    EXPECT_THROW(describe_state(missing), std::runtime_error);
    auto mistyped = state_map(2, 1);
    mistyped[GetParam()] = "yes";
    EXPECT_THROW(describe_state(mistyped), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Fields, KWinWindowStateFields,
                         ::testing::Values("minimized", "keepAbove", "maximizeHorizontal",
                                           "maximizeVertical"));

TEST(KWinWindowState, AClassThatIsNoTextIsAClearError) {
    auto info = state_map(2, 1);
    info["resourceClass"] = 7;
    EXPECT_THROW(describe_state(info), std::runtime_error);
    info.erase("resourceClass");
    EXPECT_THROW(describe_state(info), std::runtime_error);
}

// A window's queries against the stand-in KWin, over the finder's own channel.
class KWinWindowReads : public ::testing::Test {
protected:
    void SetUp() override { VELVANE_NEED("dbus-daemon"); }
    std::shared_ptr<Channel> channel() const {
        return std::make_shared<Channel>(bus_.connect(), std::chrono::milliseconds(2000));
    }
    WindowKWin window(const char* id) const { return WindowKWin(channel(), id); }
    static std::string alpha() { return testing::window_a()["id"]; }

    testing::PrivateBus bus_;
    testing::PrivateRuntime runtime_;
};

TEST_F(KWinWindowReads, TitlePidAndFrameAreOneCallWithoutAScript) {
    testing::FakeKWin kwin(bus_, testing::Play::answer);
    auto w = window(alpha().c_str());
    EXPECT_EQ(*w.get_title(), "alpha");
    EXPECT_EQ(*w.get_process_id(), 101);
    EXPECT_EQ(*w.get_size(), core::Size(300, 200));
    auto points = w.get_points();
    EXPECT_EQ(points->get_left_top(), core::Point(10, 20));
    EXPECT_EQ(points->get_right_bottom(), core::Point(310, 220));
    EXPECT_TRUE(*w.is_valid());
    EXPECT_EQ(kwin.info_calls(), 5);  // one call each
    EXPECT_TRUE(kwin.seen().empty()) << "a read loaded a script";
    // The size limits are KWin's scripts' alone: one round.
    EXPECT_EQ(*w.get_min_size(), core::Size(50, 70));
    EXPECT_EQ(kwin.seen().size(), 1u);
    EXPECT_TRUE(kwin.loaded().empty());
}

TEST_F(KWinWindowReads, AWindowKWinDoesNotListIsInvalid) {
    testing::FakeKWin kwin(bus_, testing::Play::answer);
    for (const char* id : {"{bbbbbbbb-0000-0000-0000-000000000002}", testing::FakeKWin::kDockId}) {
        auto w = window(id);
        EXPECT_FALSE(*w.is_valid()) << id;
        try {
            w.get_title();
            ADD_FAILURE() << "a gone window had a title: " << id;
        } catch (const core::exceptions::WindowDoesNotValidException& error) {
            EXPECT_STREQ(error.what(), "Window does not valid");
        }
        EXPECT_THROW(w.get_points(), core::exceptions::WindowDoesNotValidException);
        // The states and class come from the same map, behind the same gate.
        EXPECT_THROW(w.is_minimized(), core::exceptions::WindowDoesNotValidException) << id;
        EXPECT_THROW(w.is_maximized(), core::exceptions::WindowDoesNotValidException) << id;
        EXPECT_THROW(w.is_always_on_top(), core::exceptions::WindowDoesNotValidException) << id;
        EXPECT_THROW(w.get_class_name(), core::exceptions::WindowDoesNotValidException) << id;
    }
}

// Each way the call can fail says what happened; a KWin that never answers is given up at the
// round's deadline, one leaving the bus at once.
TEST_F(KWinWindowReads, AFailedCallSaysWhy) {
    {
        auto w = window(alpha().c_str());
        try {
            w.get_title();
            ADD_FAILURE() << "a title without KWin";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr("nobody owns org.kde.KWin"));
        }
    }
    testing::FakeKWin kwin(bus_, testing::Play::answer);
    auto w = window(alpha().c_str());
    kwin.info_play(testing::FakeKWin::Info::absent);
    try {
        w.get_process_id();
        ADD_FAILURE() << "a pid from a KWin without getWindowInfo";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("offers no getWindowInfo"));
    }
    kwin.info_play(testing::FakeKWin::Info::silent);
    auto start = dbus::Clock::now();
    try {
        w.is_valid();
        ADD_FAILURE() << "an answer from a silent KWin";
    } catch (const dbus::TimeoutError& error) {
        EXPECT_STREQ(error.what(), "KWin did not answer within 3000 ms (reading a window)");
    }
    EXPECT_GE(dbus::Clock::now() - start, kInfoTimeout);
    kwin.info_play(testing::FakeKWin::Info::vanish);
    start = dbus::Clock::now();
    try {
        w.get_size();
        ADD_FAILURE() << "a size from a KWin that left";
    } catch (const dbus::TimeoutError& error) {
        ADD_FAILURE() << "KWin's leaving was taken for a timeout: " << error.what();
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("KWin quit while velvane read a window"));
    }
    EXPECT_LT(dbus::Clock::now() - start, kInfoTimeout);
}

}  // namespace
}  // namespace velvane::kwin
