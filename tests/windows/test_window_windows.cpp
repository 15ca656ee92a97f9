// WindowWindows against the simulated desktop: the gate, the calls each operation makes, the
// values the queries derive from the answers.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/exceptions.hpp"
#include "core/screenshot.hpp"
#include "tests/windows/desktop_fixture.hpp"
#include "tests/windows/window_cases.hpp"

namespace velvane::windows {
bool insert_after_handles_are_zero_and_one();
bool topmost_handles_are_minus_one_and_minus_two();

namespace testing {
namespace {

using core::Point;
using core::Size;
using core::exceptions::InvalidSizeException;
using core::exceptions::WindowDoesNotValidException;

// An operation reduced to a call on a window, its result dropped, so that one test body can run
// them all. The name becomes part of the test's name.
struct Operation {
    std::string name;
    std::function<void(WindowWindows&)> run;
};

std::string label(const ::testing::TestParamInfo<Operation>& info) { return info.param.name; }

class Gate : public DesktopTest, public ::testing::WithParamInterface<Operation> {};

// The window is wrapped while it is open and destroyed afterwards, so the operation itself has to
// discover the loss. An exception of another type is not caught here and fails the test.
TEST_P(Gate, ClosedWindowRaisesAfterIsWindowAndCallsNothingElse) {
    HWND hwnd = open();
    auto window = wrap(hwnd);
    desk().destroy(hwnd);
    try {
        GetParam().run(*window);
        FAIL() << "no exception";
    } catch (const WindowDoesNotValidException& error) {
        EXPECT_STREQ(error.what(), "Window does not valid");
    }
    // The exact list matters: one more name would mean that a call was made with a dead handle.
    EXPECT_EQ(names(), std::vector<std::string>{"IsWindow"});
}

INSTANTIATE_TEST_SUITE_P(
    EveryGatedOperation, Gate,
    ::testing::Values(
        Operation{"get_points", [](WindowWindows& w) { w.get_points(); }},
        Operation{"get_title", [](WindowWindows& w) { w.get_title(); }},
        Operation{"get_size", [](WindowWindows& w) { w.get_size(); }},
        Operation{"get_process_id", [](WindowWindows& w) { w.get_process_id(); }},
        Operation{"get_max_size", [](WindowWindows& w) { w.get_max_size(); }},
        Operation{"get_min_size", [](WindowWindows& w) { w.get_min_size(); }},
        Operation{"get_screenshot", [](WindowWindows& w) { w.get_screenshot(); }},
        Operation{"set_minimize", [](WindowWindows& w) { w.set_minimize(true); }},
        Operation{"set_fullscreen", [](WindowWindows& w) { w.set_fullscreen(true); }},
        Operation{"resize", [](WindowWindows& w) { w.resize(Size(10, 10)); }},
        Operation{"move", [](WindowWindows& w) { w.move(Point(1, 1)); }},
        Operation{"close", [](WindowWindows& w) { w.close(); }},
        Operation{"to_foreground", [](WindowWindows& w) { w.to_foreground(); }},
        Operation{"to_background", [](WindowWindows& w) { w.to_background(); }},
        Operation{"is_minimized", [](WindowWindows& w) { w.is_minimized(); }},
        Operation{"is_maximized", [](WindowWindows& w) { w.is_maximized(); }},
        Operation{"is_active", [](WindowWindows& w) { w.is_active(); }},
        Operation{"get_class_name", [](WindowWindows& w) { w.get_class_name(); }},
        Operation{"set_always_on_top", [](WindowWindows& w) { w.set_always_on_top(true); }},
        Operation{"is_always_on_top", [](WindowWindows& w) { w.is_always_on_top(); }}),
    label);

// This query is absent from the list above because a closed window is an answer for it, not an
// error.
TEST_F(DesktopTest, IsValidFollowsTheWindowAndNeverRaises) {
    HWND hwnd = open();
    auto window = wrap(hwnd);
    EXPECT_TRUE(*window->is_valid());
    desk().destroy(hwnd);
    EXPECT_FALSE(*window->is_valid());
}

// One action and the one call it must make after the gate; the handle comes first in every
// call and is checked apart.
struct Action {
    std::string name;
    std::function<void(WindowWindows&)> run;
    std::string call;
    // In the order of the Win32 parameters, all turned into integers so that handles, numbers and
    // flags can be compared as one list.
    std::vector<std::intptr_t> args_after_handle;
};

class Actions : public DesktopTest, public ::testing::WithParamInterface<Action> {};

// Comparing the whole list of names rules out extra calls as well as missing ones.
TEST_P(Actions, MakeExactlyTheirCallWithItsFlags) {
    HWND hwnd = open();
    auto window = wrap(hwnd);
    GetParam().run(*window);
    ASSERT_EQ(names(), (std::vector<std::string>{"IsWindow", GetParam().call}));
    std::vector<std::intptr_t> expected{arg(hwnd)};
    expected.insert(expected.end(), GetParam().args_after_handle.begin(),
                    GetParam().args_after_handle.end());
    // Index 0 is the IsWindow of the gate, so the action's own call is at 1.
    EXPECT_EQ(desk().calls[1].args, expected);
}

INSTANTIATE_TEST_SUITE_P(
    EveryAction, Actions,
    ::testing::Values(
        Action{"minimize", [](WindowWindows& w) { w.set_minimize(true); }, "ShowWindow", {6}},
        Action{"unminimize", [](WindowWindows& w) { w.set_minimize(false); }, "ShowWindow", {9}},
        Action{"maximize", [](WindowWindows& w) { w.set_fullscreen(true); }, "ShowWindow", {3}},
        Action{"unmaximize", [](WindowWindows& w) { w.set_fullscreen(false); }, "ShowWindow", {9}},
        Action{"resize", [](WindowWindows& w) { w.resize(Size(640, 480)); }, "SetWindowPos",
               {0, 0, 0, 640, 480, 0x16}},
        Action{"move_negative", [](WindowWindows& w) { w.move(Point(-100, -50)); },
               "SetWindowPos", {0, -100, -50, 0, 0, 0x15}},
        Action{"to_background", [](WindowWindows& w) { w.to_background(); }, "SetWindowPos",
               {1, 0, 0, 0, 0, 0x13}},
        Action{"close", [](WindowWindows& w) { w.close(); }, "PostMessageA", {0x10, 0, 0}},
        Action{"always_on_top", [](WindowWindows& w) { w.set_always_on_top(true); },
               "SetWindowPos", {-1, 0, 0, 0, 0, 0x13}},
        Action{"not_always_on_top", [](WindowWindows& w) { w.set_always_on_top(false); },
               "SetWindowPos", {-2, 0, 0, 0, 0, 0x13}}),
    [](const ::testing::TestParamInfo<Action>& info) { return info.param.name; });

TEST_F(DesktopTest, ToForegroundRequestsForegroundThenActiveThenTopOfZOrder) {
    HWND hwnd = open();
    // Opened later and therefore on top, so the first window has to be raised for the last check
    // to hold.
    open();
    wrap(hwnd)->to_foreground();
    ASSERT_EQ(names(), (std::vector<std::string>{"IsWindow", "SetForegroundWindow",
                                                 "SetActiveWindow", "SetWindowPos"}));
    // The insert-after handle is 0 here, where to_background passes 1.
    EXPECT_EQ(desk().calls[3].args, (std::vector<std::intptr_t>{arg(hwnd), 0, 0, 0, 0, 0, 0x43}));
    EXPECT_EQ(desk().foreground, hwnd);
    EXPECT_EQ(desk().active, hwnd);
    EXPECT_EQ(desk().z_order.front(), hwnd);
}

// The three requests do not depend on each other: with the foreground refused, the other window
// keeps it, yet SetWindowPos still brings this one to the top of the z-order.
TEST_F(DesktopTest, RefusedForegroundRaisesNothingAndStillRaisesTheWindow) {
    HWND hwnd = open();
    HWND other = open();
    desk().activate(other);
    desk().refuse_foreground = true;
    EXPECT_NO_THROW(wrap(hwnd)->to_foreground());
    EXPECT_EQ(desk().foreground, other);
    EXPECT_EQ(desk().z_order.front(), hwnd);
}

// RECT has no comparison of its own; a vector can be compared and is printed when a check fails.
std::vector<LONG> ltrb(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// Where a move or a resize puts the window; neither may touch the z-order or the activation.
struct Placement {
    std::string name;
    std::function<void(WindowWindows&)> run;
    // Expected left, top, right and bottom, for a window that starts at {100, 100, 400, 300}.
    std::vector<LONG> rect;
};

class Placements : public DesktopTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(Placements, SetTheRectangleAndKeepTheZOrderAndTheActiveWindow) {
    sim::WindowSetup setup;
    setup.rect = {100, 100, 400, 300};
    HWND hwnd = open(setup);
    // A second window is put on top and made active. Were the tested window already there, a call
    // that wrongly raised or activated it would change nothing and pass.
    wrap(open())->to_foreground();
    const auto order = desk().z_order;
    const HWND active = desk().active;
    GetParam().run(*wrap(hwnd));
    EXPECT_EQ(ltrb(desk().window(hwnd).rect), GetParam().rect);
    EXPECT_EQ(desk().z_order, order);
    EXPECT_EQ(desk().active, active);
}

// The resize keeps the corner, so right is 100 + 640 = 740 and bottom 100 + 480 = 580. The move
// keeps the size of 300 by 200, so right is -100 + 300 = 200 and bottom -50 + 200 = 150.
INSTANTIATE_TEST_SUITE_P(
    MoveAndResize, Placements,
    ::testing::Values(
        Placement{"resize", [](WindowWindows& w) { w.resize(Size(640, 480)); },
                  {100, 100, 740, 580}},
        Placement{"move_negative", [](WindowWindows& w) { w.move(Point(-100, -50)); },
                  {-100, -50, 200, 150}}),
    [](const ::testing::TestParamInfo<Placement>& info) { return info.param.name; });

// One window taken through the show states in turn: each step's state and rectangle. A
// restore from either state gives back the rectangle the window had before.
TEST_F(DesktopTest, ShowStatesFollowEachOtherWithTheirRectangles) {
    // Each step starts from the state the previous one left, so their order is part of the test.
    struct Step {
        const char* name;
        std::function<void(WindowWindows&)> run;
        sim::ShowState state;
        std::vector<LONG> rect;
    };
    const std::vector<LONG> normal{100, 100, 400, 300};
    // An icon of 160 by 28 pixels, parked far outside the screen.
    const std::vector<LONG> iconic{-32000, -32000, -31840, -31972};
    // The work area with the window's 8-pixel sizing border outside it.
    const std::vector<LONG> maximized{-8, -8, 1928, 1048};
    // The two undo operations are crossed on purpose: set_fullscreen(false) restores a minimised
    // window and set_minimize(false) a maximised one, as both send the same show command.
    const std::vector<Step> steps{
        {"minimize", [](WindowWindows& w) { w.set_minimize(true); }, sim::ShowState::minimized,
         iconic},
        {"unmaximize_from_minimized", [](WindowWindows& w) { w.set_fullscreen(false); },
         sim::ShowState::normal, normal},
        {"maximize", [](WindowWindows& w) { w.set_fullscreen(true); }, sim::ShowState::maximized,
         maximized},
        {"unminimize_from_maximized", [](WindowWindows& w) { w.set_minimize(false); },
         sim::ShowState::normal, normal},
    };
    sim::WindowSetup setup;
    setup.rect = {100, 100, 400, 300};
    HWND hwnd = open(setup);
    auto window = wrap(hwnd);
    for (const auto& step : steps) {
        step.run(*window);
        // The steps share one test, so the name tells which of them failed.
        EXPECT_EQ(desk().window(hwnd).state, step.state) << step.name;
        EXPECT_EQ(ltrb(desk().window(hwnd).rect), step.rect) << step.name;
    }
}

// Close only asks: the window is there until the application reads the request, and one that
// declines it stays.
TEST_F(DesktopTest, CloseIsARequestTheApplicationDecides) {
    for (bool accepts : {true, false}) {
        sim::WindowSetup setup;
        // Whether the simulated application gives in to the request; each round opens a window of
        // its own.
        setup.accepts_close = accepts;
        HWND hwnd = open(setup);
        auto window = wrap(hwnd);
        window->close();
        // The message has only been posted and nobody has read it yet, so the window is valid in
        // both rounds.
        EXPECT_TRUE(*window->is_valid()) << "accepts " << accepts;
        // Lets the simulated application read its messages, which is when it decides.
        desk().pump();
        EXPECT_EQ(*window->is_valid(), !accepts) << "accepts " << accepts;
        if (!accepts) {
            // Staying open must come from declining the request, not from never having received
            // it. The counter is read only for the window that is still there.
            EXPECT_EQ(desk().window(hwnd).close_requests, 1);
        }
    }
}

// Right and bottom are taken as they stand, with no pixel subtracted: the width is 310 - 10 = 300,
// and the right corners lie at 310, not 309.
TEST_F(DesktopTest, SizeAndCornersComeFromTheWindowRectangle) {
    sim::WindowSetup setup;
    setup.rect = {10, 20, 310, 220};
    auto window = wrap(open(setup));
    EXPECT_EQ(*window->get_size(), Size(300, 200));
    auto corners = window->get_points();
    EXPECT_EQ(corners->get_left_top(), Point(10, 20));
    EXPECT_EQ(corners->get_right_top(), Point(310, 20));
    EXPECT_EQ(corners->get_right_bottom(), Point(310, 220));
    EXPECT_EQ(corners->get_left_bottom(), Point(10, 220));
}

// Coordinates are signed. The size still comes out positive: -1610 + 1930 = 320 and -260 + 500 =
// 240.
TEST_F(DesktopTest, WindowLeftOfAndAbovePrimaryHasNegativeCorners) {
    sim::WindowSetup setup;
    setup.rect = {-1930, -500, -1610, -260};
    auto window = wrap(open(setup));
    EXPECT_EQ(window->get_points()->get_left_top(), Point(-1930, -500));
    EXPECT_EQ(*window->get_size(), Size(320, 240));
}

TEST_F(DesktopTest, EmptyRectangleRaisesInvalidSize) {
    sim::WindowSetup setup;
    // Only the width is 0, the height is 30: one empty side is enough for the error.
    setup.rect = {50, 50, 50, 80};
    EXPECT_THROW(wrap(open(setup))->get_size(), InvalidSizeException);
}

TEST_F(DesktopTest, RectangleOfAWindowThatDiedAfterTheGateIsNotRead) {
    HWND hwnd = open();
    auto window = wrap(hwnd);
    // The window passes the gate and goes just before its rectangle is read. The failed call has
    // to raise, since the rectangle was never filled in.
    desk().before("GetWindowRect", [hwnd] { sim::desktop().destroy(hwnd); });
    EXPECT_THROW(window->get_size(), WindowDoesNotValidException);
    desk().before("GetWindowRect", [hwnd] { sim::desktop().destroy(hwnd); });
    EXPECT_THROW(window->get_points(), WindowDoesNotValidException);
}

TEST_F(DesktopTest, ProcessIdIsTheOwnersAndZeroWhenTheSystemWritesNothing) {
    sim::WindowSetup setup;
    setup.process_id = 4242;
    auto window = wrap(open(setup));
    EXPECT_EQ(*window->get_process_id(), 4242);
    // The system leaves the id unwritten in this case, and the query answers 0 instead of raising.
    desk().fail("GetWindowThreadProcessId");
    EXPECT_EQ(*window->get_process_id(), 0);
}

class SizeLimits : public DesktopTest, public ::testing::WithParamInterface<SizeLimitCase> {};

// Carries a limit over to the simulated desktop's own type; no value stays no value, which means a
// window that does not answer for that limit.
std::optional<sim::Extent> extent(const std::optional<Track>& track) {
    if (!track) return std::nullopt;
    return sim::Extent{track->width, track->height};
}

// A window of another process is one with another process id here, a hung one also answers
// no message.
constexpr DWORD other_process_id = 4242;

TEST_P(SizeLimits, ComeFromMinMaxInfoOrFallBack) {
    sim::WindowSetup setup;
    setup.min_track = extent(GetParam().min_track);
    setup.max_track = extent(GetParam().max_track);
    // A hung window belongs to another process too, so both of those cases get the foreign id and
    // only one is marked as hung below.
    if (GetParam().owner != Owner::self) setup.process_id = other_process_id;
    setup.hung = GetParam().owner == Owner::hung_process;
    auto window = wrap(open(setup));
    const Track min = GetParam().min_size, max = GetParam().max_size;
    // The sides are LONG values in the table and int in Size, hence the casts.
    EXPECT_EQ(*window->get_min_size(), Size(static_cast<int>(min.width), static_cast<int>(min.height)));
    EXPECT_EQ(*window->get_max_size(), Size(static_cast<int>(max.width), static_cast<int>(max.height)));
    // The wait is bounded and gives up at once on a window the system knows to be hung.
    for (const auto& call : calls_to("SendMessageTimeoutA")) {
        // The arguments are the handle, message, wparam, lparam, flags, timeout and result. The
        // lparam at index 3 is left out because it is an address, and the timeout is in
        // milliseconds.
        EXPECT_EQ(call.args[1], 0x24);
        EXPECT_EQ(call.args[2], 0);
        EXPECT_EQ(call.args[4], 0x2);
        EXPECT_EQ(call.args[5], 1000);
    }
    // One message for each of the two queries, whoever owns the window. The loop above would also
    // pass with no calls at all, so the count is what proves that it checked something.
    EXPECT_EQ(calls_to("SendMessageTimeoutA").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Windows, SizeLimits, ::testing::ValuesIn(size_limit_cases()),
                         [](const ::testing::TestParamInfo<SizeLimitCase>& info) {
                             // Each case brings its own name, which shows in the name of the test.
                             return info.param.name;
                         });

class Titles : public DesktopTest, public ::testing::WithParamInterface<TitleCase> {};

// The table gives a title in UTF-16 and the UTF-8 text expected for it; the title goes in as it
// is, unpaired surrogates included.
TEST_P(Titles, ComeBackAsUtf8WithUnpairedSurrogatesReplaced) {
    sim::WindowSetup setup;
    setup.title = GetParam().title;
    EXPECT_EQ(*wrap(open(setup))->get_title(), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, Titles, ::testing::ValuesIn(title_cases()),
                         [](const ::testing::TestParamInfo<TitleCase>& info) { return info.param.name; });

TEST_F(DesktopTest, TitleReadWithTheLengthFirstThenTwoConversions) {
    sim::WindowSetup setup;
    setup.title = u"Mail";
    HWND hwnd = open(setup);
    wrap(hwnd)->get_title();
    ASSERT_EQ(names(), (std::vector<std::string>{"IsWindow", "GetWindowTextLengthW",
                                                 "GetWindowTextW", "WideCharToMultiByte",
                                                 "WideCharToMultiByte"}));
    // The length of "Mail" is 4, and the buffer size passed on has room for the terminating zero
    // as well.
    EXPECT_EQ(desk().calls[2].args[2], 5);
    // A source length of -1 makes the system read up to the terminating zero, and an empty target
    // of size 0 makes it only report the bytes needed. The source at index 2 is an address and is
    // skipped.
    const auto& measure = desk().calls[3].args;
    EXPECT_EQ((std::vector<std::intptr_t>{measure[0], measure[1], measure[3], measure[4],
                                          measure[5]}),
              (std::vector<std::intptr_t>{65001, 0, -1, 0, 0}));
    // The measured size comes back as the target size: four bytes for "Mail" and one for the zero,
    // which is counted because of the -1.
    EXPECT_EQ(desk().calls[4].args[5], 5);
}

TEST_F(DesktopTest, TitleThatGrewAfterItsLengthIsCutAndOneThatShrankHasNoTrailingZeros) {
    sim::WindowSetup setup;
    setup.title = u"Build";
    HWND hwnd = open(setup);
    auto window = wrap(hwnd);
    // The title changes between the two calls. The length was 5, so the buffer holds five units
    // and the zero, and "Build finished" is cut to "Build".
    desk().before("GetWindowTextW", [hwnd] { sim::desktop().set_title(hwnd, u"Build finished"); });
    EXPECT_EQ(*window->get_title(), "Build");
    // Now the length read first is 14 and only two units arrive. The unused rest of the buffer
    // must not end up in the text.
    desk().before("GetWindowTextW", [hwnd] { sim::desktop().set_title(hwnd, u"Bu"); });
    EXPECT_EQ(*window->get_title(), "Bu");
}

// GetWindowTextLengthW asks the window, which may claim any length: the buffer for it is
// reserved but never filled, and the count passed on stays a positive int.
TEST_F(DesktopTest, TitleOfAWindowClaimingTheLargestLengthIsReadWhole) {
    sim::WindowSetup setup;
    setup.title = u"Mail";
    setup.text_length = std::numeric_limits<int>::max();
    HWND hwnd = open(setup);
    EXPECT_EQ(*wrap(hwnd)->get_title(), "Mail");
    // Adding one for the terminating zero would overflow an int here, so the count stays at
    // 2147483647.
    EXPECT_EQ(calls_to("GetWindowTextW")[0].args[2], std::numeric_limits<int>::max());
}

// The state queries read what the system keeps and send the window nothing, so a hung window
// answers them at once.
TEST_F(DesktopTest, StateQueriesOfAHungWindowAskOneQuestionAndSendNothing) {
    const std::vector<std::pair<std::string, std::function<bool(WindowWindows&)>>> queries{
        {"IsIconic", [](WindowWindows& w) { return w.is_minimized(); }},
        {"IsZoomed", [](WindowWindows& w) { return w.is_maximized(); }},
        {"GetForegroundWindow", [](WindowWindows& w) { return w.is_active(); }},
        {"GetWindowLongPtrW", [](WindowWindows& w) { return w.is_always_on_top(); }},
    };
    sim::WindowSetup setup;
    setup.hung = true;
    HWND hwnd = open(setup);
    ShowWindow(hwnd, SW_MAXIMIZE);
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, 0x13);
    for (const auto& [call, query] : queries) {
        desk().calls.clear();
        const bool answer = query(*wrap(hwnd));
        EXPECT_EQ(names(), (std::vector<std::string>{"IsWindow", call}));
        EXPECT_EQ(answer, call != "IsIconic") << call;
    }
    EXPECT_EQ(calls_to("GetWindowLongPtrW").at(0).args[1], -20);
}

TEST_F(DesktopTest, ClassNameReadWithRoomForTheLongestThenTwoConversions) {
    sim::WindowSetup setup;
    setup.class_name = u"Notepad";
    EXPECT_EQ(wrap(open(setup))->get_class_name(), "Notepad");
    ASSERT_EQ(names(), (std::vector<std::string>{"IsWindow", "GetClassNameW",
                                                 "WideCharToMultiByte", "WideCharToMultiByte"}));
    EXPECT_EQ(desk().calls[1].args[2], 257);
    EXPECT_EQ(desk().calls[3].args[5], 8);
}

TEST_F(DesktopTest, ClassNameOfAWindowThatDiedAfterTheGateRaises) {
    HWND hwnd = open();
    desk().before("GetClassNameW", [hwnd] { sim::desktop().destroy(hwnd); });
    EXPECT_THROW(wrap(hwnd)->get_class_name(), WindowDoesNotValidException);
}

// The tables above write the insert-after handles as plain 0 and 1; this ties those numbers to the
// handles the code passes. It needs no simulated desktop.
TEST(Win32Names, InsertAfterHandlesAreZeroAndOne) {
    EXPECT_TRUE(insert_after_handles_are_zero_and_one());
}

TEST(Win32Names, TopmostInsertAfterHandlesAreMinusOneAndMinusTwo) {
    EXPECT_TRUE(topmost_handles_are_minus_one_and_minus_two());
}

}  // namespace
}  // namespace testing
}  // namespace velvane::windows
