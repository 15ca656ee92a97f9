// FinderWindows against the simulated desktop: what is listed, in which order, and how an
// error inside the enumeration callback leaves it.
#include <gtest/gtest.h>

#include <new>
#include <set>
#include <string>
#include <vector>

#include "core/exceptions.hpp"
#include "tests/windows/desktop_fixture.hpp"
#include "windows/finder.hpp"

namespace velvane::windows::testing {
namespace {

// Visible by default, so a test spells out visibility only for a window that should be left out of
// the listing.
sim::WindowSetup titled(std::u16string title, bool visible = true) {
    sim::WindowSetup setup;
    setup.title = std::move(title);
    setup.visible = visible;
    return setup;
}

// A window opened later lies above the earlier ones, so the expected list is the opening order
// reversed.
TEST_F(DesktopTest, ListsVisibleWindowsInZOrderUntitledIncluded) {
    open(titled(u"bottom"));
    open(titled(u"hidden", false));
    open(titled(u""));
    open(titled(u"top"));
    const FinderWindows finder;
    EXPECT_EQ(finder.get_all_titles(), (std::vector<std::string>{"top", "", "bottom"}));
    // Four calls for three listed titles: the hidden window is asked about too, and only its
    // answer leaves it out.
    EXPECT_EQ(calls_to("IsWindowVisible").size(), 4u);
}

TEST_F(DesktopTest, TwoListingsGiveTheSameWindowsThroughDistinctObjects) {
    open(titled(u"a"));
    open(titled(u"b"));
    const FinderWindows finder;
    auto first = finder.get_all_windows();
    auto second = finder.get_all_windows();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    std::set<const void*> objects;
    for (auto* list : {&first, &second})
        for (const auto& window : *list) objects.insert(window.get());
    // Both lists are still alive here, so no address can have been reused: four different pointers
    // mean four objects.
    EXPECT_EQ(objects.size(), 4u);
    EXPECT_EQ(*first[0]->get_title(), *second[0]->get_title());
}

TEST_F(DesktopTest, ErrorInsideTheCallbackStopsTheEnumerationAndIsRaisedAfterIt) {
    for (auto title : {u"one", u"two", u"three"}) open(titled(title));
    // The hook acts on one call only, which is why the second listing below sees all three
    // windows.
    desk().before("IsWindowVisible", [] { throw std::bad_alloc(); });
    const FinderWindows finder;
    EXPECT_THROW(finder.get_all_windows(), std::bad_alloc);
    // One call with three windows open shows that the first error ended the walk.
    EXPECT_EQ(calls_to("IsWindowVisible").size(), 1u);
    EXPECT_EQ(finder.get_all_windows().size(), 3u);
}

TEST_F(DesktopTest, WindowClosedAfterTheListingStaysListedButInvalid) {
    HWND hwnd = open(titled(u"short-lived"));
    auto windows = FinderWindows().get_all_windows();
    desk().destroy(hwnd);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_FALSE(*windows[0]->is_valid());
}

// A listed window gone before its title is read ends the query; one gone below the match
// is never asked about.
TEST_F(DesktopTest, WindowClosedDuringAQueryEndsItOnlyWhenReached) {
    HWND doomed = open(titled(u"doomed"));
    open(titled(u"survivor"));
    // The topmost window, "survivor", is asked for its length first; that destroys "doomed" below
    // it, and the match comes before the walk gets there.
    desk().before("GetWindowTextLengthW", [doomed] { sim::desktop().destroy(doomed); });
    EXPECT_EQ(*FinderWindows().get_window_by_title("survivor")->get_title(), "survivor");
    HWND late = open(titled(u"late"));
    // "late" is now on top, so the first IsWindow is the check made before reading its title, and
    // the window goes just before the answer.
    desk().before("IsWindow", [late] { sim::desktop().destroy(late); });
    EXPECT_THROW(FinderWindows().get_all_titles(), core::exceptions::WindowDoesNotValidException);
}

// One question and one enumeration that stops at the window: no query per listed window.
TEST_F(DesktopTest, ActiveWindowIsTheForegroundOneFoundInOneRound) {
    for (auto title : {u"one", u"two", u"three"}) open(titled(title));
    HWND middle = desk().z_order[1];
    desk().activate(middle);
    desk().calls.clear();
    const auto active = FinderWindows().get_active_window();
    EXPECT_EQ(names(), (std::vector<std::string>{"GetForegroundWindow", "EnumWindows",
                                                 "IsWindowVisible"}));
    EXPECT_EQ(*active->get_title(), "two");
}

// A foreground window no listing has, or none (another desktop has the input).
TEST_F(DesktopTest, ActiveWindowThatIsNotListedIsNotFound) {
    const std::vector<std::pair<const char*, bool>> cases{{"none", false}, {"hidden", true}};
    for (const auto& [name, hidden_foreground] : cases) {
        desk().reset();
        open(titled(u"listed"));
        desk().foreground = hidden_foreground ? open(titled(u"hidden", false)) : nullptr;
        try {
            FinderWindows().get_active_window();
            ADD_FAILURE() << name << ": no exception";
        } catch (const core::exceptions::WindowDoesNotFoundException& error) {
            EXPECT_STREQ(error.what(), "Window does not found") << name;
        }
    }
}

TEST_F(DesktopTest, OsIsWindowsOnWindowsWithoutAskingTheSystem) {
    EXPECT_EQ(*FinderWindows().get_os(), "Windows::Windows");
    EXPECT_TRUE(desk().calls.empty());
}

}  // namespace
}  // namespace velvane::windows::testing
