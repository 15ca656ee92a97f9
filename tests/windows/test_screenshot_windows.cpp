// WindowWindows::get_screenshot against the simulated desktop: the GDI objects it makes and
// gives back, the pixels it returns, and the minimised window it shows and hides again.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/exceptions.hpp"
#include "core/screenshot.hpp"
#include "tests/windows/desktop_fixture.hpp"

namespace velvane::windows::testing {
namespace {

using core::exceptions::InvalidSizeException;
using core::exceptions::WindowDoesNotValidException;

// The second SelectObject puts the earlier bitmap back, because GDI does not delete a bitmap that
// is still selected into a device context. The memory context is then deleted, while the window's
// own is released.
const std::vector<std::string> gdi_sequence{
    "GetWindowDC", "CreateCompatibleDC", "CreateCompatibleBitmap", "SelectObject", "PrintWindow",
    "GetDIBits",   "SelectObject",       "DeleteObject",           "DeleteDC",     "ReleaseDC"};

// The corner is away from the origin so that right and bottom differ from width and height: 300 by
// 200 gives {10, 20, 310, 220}, and code taking right for the width would be caught.
sim::WindowSetup sized(int width, int height) {
    sim::WindowSetup setup;
    setup.rect = {10, 20, 10 + width, 20 + height};
    return setup;
}

// The recorded names from the first occurrence of a call to the end, or an empty list when the
// call was never made.
std::vector<std::string> from(const std::vector<std::string>& all, const std::string& first) {
    return {std::find(all.begin(), all.end(), first), all.end()};
}

// Also true for an image with no bytes, so it says nothing about the shape.
bool all_zero(const core::Screenshot& image) {
    const auto* data = image.data();
    return std::all_of(data, data + image.size(), [](unsigned char b) { return b == 0; });
}

TEST_F(DesktopTest, ImageIsRgbRowsFromTheTopOfTheWindow) {
    HWND hwnd = open(sized(300, 200));
    // Two full rows of blue as 0xRRGGBB, with one red pixel in the top left corner, so that a
    // flipped image or swapped channels would show.
    std::vector<std::uint32_t> top_rows(300 * 2, 0x0000FF);
    top_rows[0] = 0xFF0000;
    desk().paint(hwnd, 300, top_rows);
    auto image = wrap(hwnd)->get_screenshot();
    ASSERT_EQ(image.ndim(), 3);
    EXPECT_EQ(image.shape(0), 200);
    EXPECT_EQ(image.shape(1), 300);
    EXPECT_EQ(image.shape(2), 3);
    auto px = [&image](std::size_t row, std::size_t column, std::size_t channel) -> int {
        return image.at(row, column, channel);
    };
    // Red must come back as 255, 0, 0; with the channels in reverse order it would be 0, 0, 255.
    EXPECT_EQ((std::vector<int>{px(0, 0, 0), px(0, 0, 1), px(0, 0, 2)}),
              (std::vector<int>{255, 0, 0}));
    EXPECT_EQ((std::vector<int>{px(1, 5, 0), px(1, 5, 1), px(1, 5, 2)}),
              (std::vector<int>{0, 0, 255}));
    // Row 2 lies just below the painted rows: its red channel is 255, where a blue row would have
    // 0. The other value is the last pixel of the image, which proves that the copy reaches the
    // far corner.
    EXPECT_EQ((std::vector<int>{px(2, 5, 0), px(199, 299, 2)}), (std::vector<int>{255, 255}));
}

TEST_F(DesktopTest, GdiObjectsAreGivenBackInTheFixedOrder) {
    HWND hwnd = open(sized(64, 32));
    wrap(hwnd)->get_screenshot();
    ASSERT_EQ(from(names(), "GetWindowDC"), gdi_sequence);
    const auto window_dc = calls_to("GetWindowDC");
    const std::intptr_t memory_dc = calls_to("DeleteDC")[0].args[0];
    const auto selects = calls_to("SelectObject");
    // The first SelectObject puts the new bitmap in; the second must hand over a different object,
    // the one that was selected before.
    const auto& bitmap = selects[0].args[1];
    // The bitmap is made from the same context as the memory context was. A new memory context
    // holds a monochrome bitmap, so a bitmap compatible with that one would lose its colours.
    EXPECT_EQ(calls_to("CreateCompatibleBitmap")[0].args,
              (std::vector<std::intptr_t>{calls_to("CreateCompatibleDC")[0].args[0], 64, 32}));
    EXPECT_EQ(selects[1].args[0], memory_dc);
    EXPECT_NE(selects[1].args[1], bitmap);
    EXPECT_EQ(calls_to("DeleteObject")[0].args[0], bitmap);
    EXPECT_EQ(calls_to("ReleaseDC")[0].args[0], arg(hwnd));
    EXPECT_EQ(calls_to("PrintWindow")[0].args[2], 2);
    // Checked are the bitmap, the first scan line, the number of lines (all 32) and the colour
    // usage; the buffer and header pointers are left out, as they vary.
    const auto dib = calls_to("GetDIBits")[0].args;
    EXPECT_EQ((std::vector<std::intptr_t>{dib[1], dib[2], dib[3], dib[6]}),
              (std::vector<std::intptr_t>{bitmap, 0, 32, 0}));
    EXPECT_EQ(desk().gdi_objects(), 0u);
}

class GdiFault : public DesktopTest, public ::testing::WithParamInterface<std::string> {};

// A failing GDI call raises nothing. The image keeps the size of the window, 30 rows of 40 pixels,
// and whatever had been made before the failure is still given back.
TEST_P(GdiFault, CaptureGoesOnToAnAllBlackImageAndLeaksNothing) {
    HWND hwnd = open(sized(40, 30));
    desk().fail(GetParam());
    auto image = wrap(hwnd)->get_screenshot();
    EXPECT_EQ(image.shape(0), 30);
    EXPECT_EQ(image.shape(1), 40);
    EXPECT_TRUE(all_zero(image));
    EXPECT_EQ(desk().gdi_objects(), 0u);
}

// The function name serves as the test name as well, which works because it holds only letters.
INSTANTIATE_TEST_SUITE_P(EachGdiCall, GdiFault,
                         ::testing::Values("GetWindowDC", "CreateCompatibleDC",
                                           "CreateCompatibleBitmap", "SelectObject",
                                           "PrintWindow", "GetDIBits"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_F(DesktopTest, MinimisedWindowIsShownWithoutActivationCapturedAndMinimisedAgain) {
    HWND hwnd = open(sized(30, 20));
    HWND other = open();
    // Another window is in front, so showing the minimised one with activation would change the
    // foreground and be noticed below.
    desk().activate(other);
    wrap(hwnd)->set_minimize(true);
    // Drops the calls made by the setup, so that the indices and the head of the list below belong
    // to the capture alone.
    desk().calls.clear();
    auto image = wrap(hwnd)->get_screenshot();
    EXPECT_EQ(image.shape(1), 30);
    EXPECT_FALSE(all_zero(image));
    EXPECT_EQ(desk().window(hwnd).state, sim::ShowState::minimized);
    EXPECT_EQ(desk().foreground, other);
    const auto all = names();
    const std::vector<std::string> head(all.begin(), all.begin() + 5);
    // The second IsWindow follows the wait, during which the window may have gone.
    EXPECT_EQ(head, (std::vector<std::string>{"IsWindow", "IsIconic", "ShowWindow", "Sleep",
                                              "IsWindow"}));
    EXPECT_EQ(calls_to("ShowWindow")[0].args[1], 4);
    EXPECT_EQ(calls_to("Sleep")[0].args[0], 50);
    // The window is checked once more before it is minimised, after the GDI objects are back.
    EXPECT_EQ(from(all, "ReleaseDC"), (std::vector<std::string>{"ReleaseDC", "IsWindow", "ShowWindow"}));
    EXPECT_EQ(calls_to("ShowWindow")[1].args[1], 6);
}

TEST_F(DesktopTest, MaximisedWindowIsCapturedAsItIs) {
    HWND hwnd = open(sized(30, 20));
    wrap(hwnd)->set_fullscreen(true);
    auto image = wrap(hwnd)->get_screenshot();
    // The work area is 1920 pixels wide and the sizing border sticks out by 8 on each side, which
    // makes 1936.
    EXPECT_EQ(image.shape(1), 1920 + 2 * 8);
    EXPECT_EQ(desk().window(hwnd).state, sim::ShowState::maximized);
}

TEST_F(DesktopTest, EmptyRectangleRaisesBeforeAnyGdiObjectExists) {
    HWND hwnd = open(sized(0, 20));
    EXPECT_THROW(wrap(hwnd)->get_screenshot(), InvalidSizeException);
    EXPECT_TRUE(calls_to("GetWindowDC").empty());
}

TEST_F(DesktopTest, WindowShownForACaptureIsMinimisedAgainWhenTheCaptureFails) {
    HWND hwnd = open(sized(0, 20));
    // While minimised the window has a non-empty icon rectangle. The empty one appears only once
    // the capture has shown it, so the error comes when there is already a state to put back.
    wrap(hwnd)->set_minimize(true);
    EXPECT_THROW(wrap(hwnd)->get_screenshot(), InvalidSizeException);
    EXPECT_EQ(desk().window(hwnd).state, sim::ShowState::minimized);
}

TEST_F(DesktopTest, TooLargeWindowRaisesBadAllocAndLeavesEverythingAsItWas) {
    constexpr int huge = std::numeric_limits<int>::max();
    sim::WindowSetup setup;
    // Starting at 0 keeps right minus left within an int. Three bytes for each of the pixels come
    // to about 1.4e19, more than a signed 64-bit size can hold.
    setup.rect = {0, 0, huge, huge};
    HWND hwnd = open(setup);
    wrap(hwnd)->set_minimize(true);
    EXPECT_THROW(wrap(hwnd)->get_screenshot(), std::bad_alloc);
    EXPECT_EQ(desk().window(hwnd).state, sim::ShowState::minimized);
    EXPECT_EQ(desk().gdi_objects(), 0u);
}

TEST_F(DesktopTest, WindowDestroyedDuringTheCaptureRaisesAfterTheGdiObjectsAreBack) {
    HWND hwnd = open(sized(30, 20));
    // Needed for the exception: a capture of a window that was not minimised makes no further
    // IsWindow call after ReleaseDC, so its death during PrintWindow would go unnoticed.
    wrap(hwnd)->set_minimize(true);
    desk().before("PrintWindow", [hwnd] { sim::desktop().destroy(hwnd); });
    EXPECT_THROW(wrap(hwnd)->get_screenshot(), WindowDoesNotValidException);
    EXPECT_EQ(desk().gdi_objects(), 0u);
}

}  // namespace
}  // namespace velvane::windows::testing
