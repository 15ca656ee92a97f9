// The backend on an application nobody here wrote: Wine's notepad (Windows' own on Windows),
// listed with its own process id, found by title, moved, resized, minimised, restored and
// closed; its class and its activation are its own. Its pixels are not checked: under Wine,
// PrintWindow draws only what a window paints for WM_ERASEBKGND and WM_PRINTCLIENT, and
// notepad's text area comes back black.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/processes.hpp"
#include "tests/windows/test_window_class.hpp"
#include "windows/finder.hpp"
#include "windows/window.hpp"

namespace velvane::windows::testing {
namespace {

using core::Point;
using core::Size;

using ::velvane::testing_support::eventually;
using ::velvane::testing_support::Process;

std::vector<LONG> corners(HWND hwnd) {
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

class Notepad : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd_ = wait_for_window_of(notepad_.id());
        ASSERT_NE(hwnd_, nullptr) << "notepad showed no window";
    }

    int pid() const { return static_cast<int>(notepad_.id()); }

    // Ended with the test, however it went.
    Process notepad_{L"", L"notepad.exe", "notepad.exe"};
    HWND hwnd_ = nullptr;
};

TEST_F(Notepad, IsListedFoundMovedResizedMinimisedRestoredAndClosed) {
    const FinderWindows finder;
    const auto by_pid = finder.get_window_by_process_id(pid());
    ASSERT_NE(by_pid, nullptr) << "notepad is not listed with its own process id";
    EXPECT_NE(pid(), static_cast<int>(GetCurrentProcessId()));
    const std::string title = *by_pid->get_title();
    EXPECT_NE(title.find("Notepad"), std::string::npos) << title;
    const auto window = finder.get_window_by_title(title);
    ASSERT_NE(window, nullptr) << "not found by its title " << title;
    EXPECT_EQ(*window->get_process_id(), pid());

    window->move(Point(70, 50));
    window->resize(Size(500, 350));
    EXPECT_TRUE(eventually([&] { return corners(hwnd_) == std::vector<LONG>{70, 50, 570, 400}; }))
        << "moved and resized to " << corners(hwnd_)[0] << "," << corners(hwnd_)[1] << ","
        << corners(hwnd_)[2] << "," << corners(hwnd_)[3];
    window->set_minimize(true);
    EXPECT_TRUE(eventually([&] { return IsIconic(hwnd_) != 0; })) << "not minimised";
    window->set_minimize(false);
    EXPECT_TRUE(eventually([&] { return corners(hwnd_) == std::vector<LONG>{70, 50, 570, 400}; }))
        << "not restored";

    window->close();
    EXPECT_TRUE(notepad_.ended_within(10000)) << "notepad did not end on WM_CLOSE";
    EXPECT_FALSE(*window->is_valid());
}

// The class is the one notepad registered; the foreground is notepad's own doing as it starts.
TEST_F(Notepad, HasItsOwnClassAndIsTheActiveWindowOnceItTookTheForeground) {
    const auto window = FinderWindows().get_window_by_process_id(pid());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->get_class_name(), "Notepad");
    ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == hwnd_; }))
        << "notepad never took the foreground";
    EXPECT_EQ(*FinderWindows().get_active_window()->get_process_id(), pid());
    EXPECT_TRUE(window->is_active());
    EXPECT_FALSE(window->is_minimized());
}

}  // namespace
}  // namespace velvane::windows::testing
