// The generic finder queries over the doubles: one listing each, at most one question a window.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/doubles/doubles.hpp"

using velvane::core::exceptions::WindowDoesNotFoundException;
using velvane::core::exceptions::WindowDoesNotValidException;
using velvane::doubles::FakeFinder;
using velvane::doubles::FakeWindow;
using velvane::doubles::WindowSetup;

namespace {

// Keeps the same window pointers the finder was given, so a test can check by identity which
// window came back and read that window's question counter.
struct Desktop {
    std::vector<std::shared_ptr<FakeWindow>> windows;
    std::shared_ptr<FakeFinder> finder;

    explicit Desktop(std::vector<WindowSetup> setups, bool failing = false) {
        for (auto& setup : setups) windows.push_back(std::make_shared<FakeWindow>(setup));
        finder = std::make_shared<FakeFinder>(windows, failing);
    }
    // Nothing here resets the counters, so after several calls this is their running total.
    int queries() const {
        int total = 0;
        for (const auto& w : windows) total += w->queries;
        return total;
    }
};

WindowSetup titled(std::string title, int pid = 0) {
    WindowSetup setup;
    setup.title = std::move(title);
    setup.process_id = pid;
    return setup;
}

// Such a window stays in the finder's listing, but asking it raises WindowDoesNotValidException.
WindowSetup gone(std::string title) {
    auto setup = titled(std::move(title));
    setup.gone = true;
    return setup;
}

TEST(GetAllTitles, OneEntryPerWindowInOrderEmptyTitlesIncluded) {
    Desktop d({titled("Editor"), titled(""), titled("Терминал")});
    EXPECT_EQ(d.finder->get_all_titles(), (std::vector<std::string>{"Editor", "", "Терминал"}));
    EXPECT_EQ(d.finder->listings, 1);
    EXPECT_EQ(d.queries(), 3);
}

TEST(GetAllTitles, EmptyDesktopGivesNoTitles) {
    Desktop d({});
    EXPECT_TRUE(d.finder->get_all_titles().empty());
}

// "Mail" is part of two titles. The earlier window wins, and the zero count on the last one shows
// that the search stops at its first match.
TEST(GetWindowByTitle, FirstMatchWinsAndLaterWindowsAreNotAsked) {
    Desktop d({titled("Notes"), titled("Mail - Inbox"), titled("Mail - Sent")});
    EXPECT_EQ(d.finder->get_window_by_title("Mail"), d.windows[1]);
    EXPECT_EQ(d.windows[2]->queries, 0);
    EXPECT_EQ(d.finder->listings, 1);
}

// A title matches when it contains the text: "alcul" lies inside "Calculator", while "calc" fails
// on the capital C.
TEST(GetWindowByTitle, MatchIsByteExactAndCaseSensitive) {
    Desktop d({titled("Calculator")});
    EXPECT_THROW(d.finder->get_window_by_title("calc"), WindowDoesNotFoundException);
    EXPECT_EQ(d.finder->get_window_by_title("alcul"), d.windows[0]);
    EXPECT_EQ(d.finder->get_window_by_title(""), d.windows[0]);
}

TEST(GetWindowByTitle, NothingMatchingThrowsNotFound) {
    for (auto setups : {std::vector<WindowSetup>{}, std::vector<WindowSetup>{titled("a")}}) {
        Desktop d(setups);
        // Caught by hand because the message is checked as well as the type; ADD_FAILURE is
        // reached only if the call returns.
        try {
            d.finder->get_window_by_title("zzz");
            ADD_FAILURE();
        } catch (const WindowDoesNotFoundException& error) {
            EXPECT_STREQ(error.what(), "Window does not found");
        }
    }
}

// Windows are asked in listing order, so the search for "three" fails at "two" and never reaches
// its target. "one" is still found because it comes before the vanished window, while
// get_all_titles has to ask that window too and so throws.
TEST(GetWindowByTitle, VanishedWindowBeforeTheMatchEndsTheQuery) {
    Desktop d({titled("one"), gone("two"), titled("three")});
    EXPECT_THROW(d.finder->get_window_by_title("three"), WindowDoesNotValidException);
    EXPECT_EQ(d.windows[2]->queries, 0);
    EXPECT_EQ(d.finder->get_window_by_title("one"), d.windows[0]);
    EXPECT_THROW(d.finder->get_all_titles(), WindowDoesNotValidException);
}

TEST(GetWindowByProcessId, FirstWindowOfTheProcessWins) {
    Desktop d({titled("a", 7), titled("b", 42), titled("c", 42)});
    EXPECT_EQ(d.finder->get_window_by_process_id(42), d.windows[1]);
    EXPECT_EQ(d.windows[2]->queries, 0);
    EXPECT_THROW(d.finder->get_window_by_process_id(5), WindowDoesNotFoundException);
}

// 0 is the process of a window the platform cannot tell, so it is nobody's to find.
TEST(GetWindowByProcessId, ZeroMatchesNoWindow) {
    // "unknown" gets process id 0 from the default of titled, so a plain comparison of ids would
    // return it here.
    Desktop d({titled("unknown"), titled("b", 42)});
    EXPECT_THROW(d.finder->get_window_by_process_id(0), WindowDoesNotFoundException);
    EXPECT_EQ(d.finder->get_window_by_process_id(42), d.windows[1]);
}

TEST(GenericQueries, ListingFailurePassesOutUnchanged) {
    Desktop d({titled("a")}, true);
    EXPECT_THROW(d.finder->get_all_titles(), std::runtime_error);
    EXPECT_THROW(d.finder->get_window_by_title("a"), std::runtime_error);
    EXPECT_THROW(d.finder->get_window_by_process_id(0), std::runtime_error);
    // The listing fails before a window is asked, so none of the three calls adds to the count.
    EXPECT_EQ(d.queries(), 0);
}

}  // namespace
