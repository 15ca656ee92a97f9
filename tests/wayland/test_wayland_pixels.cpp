// The capture's shared-memory formats, and the captured content laid into the frame's image.
#include <gtest/gtest.h>

#include <vector>

#include <wayland-client-protocol.h>

#include "wayland/pixels.hpp"

namespace velvane::wayland {
namespace {

// One row of the pick_format table. An empty `picked` means that none of the offered formats can
// be used.
struct FormatCase {
    const char* name;
    std::vector<std::uint32_t> offered;
    std::optional<std::uint32_t> picked;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatCase. A failing case then prints its name.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class Formats : public testing::TestWithParam<FormatCase> {};

TEST_P(Formats, BlueFirstPreferredThenRedFirst) {
    EXPECT_EQ(pick_format(GetParam().offered), GetParam().picked);
}

// The first row offers a red-first format ahead of ARGB8888 and still expects ARGB8888, so the
// choice follows preference and not the order of the offer. The row names become part of the test
// names: keep them unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Wayland, Formats,
    testing::Values(
        FormatCase{"blue_first_after_red_first", {WL_SHM_FORMAT_XBGR8888, WL_SHM_FORMAT_ARGB8888},
                   WL_SHM_FORMAT_ARGB8888},
        FormatCase{"red_first_alone", {WL_SHM_FORMAT_RGB565, WL_SHM_FORMAT_ABGR8888},
                   WL_SHM_FORMAT_ABGR8888},
        FormatCase{"nothing_readable", {WL_SHM_FORMAT_RGB565, WL_SHM_FORMAT_XRGB2101010},
                   std::nullopt},
        FormatCase{"nothing_offered", {}, std::nullopt}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// A 2x2 buffer: red, green / blue, white, in the given byte order, rows padded to `stride`.
std::vector<unsigned char> quad(Layout layout, std::size_t stride) {
    const unsigned char rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // The filler stays visible only in the row padding. With a stride of 12, bytes 8 to 11 of each
    // row keep 0x77, so code that ignores the stride reads a grey that matches no expected colour.
    std::vector<unsigned char> bytes(stride * 2, 0x77);
    for (std::size_t i = 0; i < 4; ++i) {
        // For i = 3 and a stride of 12 this is 1 * 12 + 1 * 4 = byte 16, the second pixel of the
        // second row.
        unsigned char* pixel = bytes.data() + (i / 2) * stride + (i % 2) * 4;
        const bool blue_first = layout == Layout::blue_first;
        pixel[0] = rgb[i][blue_first ? 2 : 0];
        pixel[1] = rgb[i][1];
        pixel[2] = rgb[i][blue_first ? 0 : 2];
        // A half-range fourth byte: an image that blended or multiplied by it would miss the exact
        // colours the tests expect.
        pixel[3] = 0x80;
    }
    return bytes;
}

std::vector<int> rgb_of(const core::Screenshot& image, std::size_t row, std::size_t column) {
    return {image.at(row, column, 0), image.at(row, column, 1), image.at(row, column, 2)};
}

const std::vector<int> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255},
    black{0, 0, 0};

struct LayoutCase {
    const char* name;
    Layout layout;
    std::size_t stride;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class Layouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, ContentAloneKeepsItsColours) {
    auto bytes = quad(GetParam().layout, GetParam().stride);
    auto image = frame_image({bytes.data(), 2, 2, GetParam().stride, GetParam().layout}, {2, 2, 0, 0});
    // Asserted, not just expected, because the reads below index the image by this shape.
    ASSERT_EQ(image.shape(0), 2);
    ASSERT_EQ(image.shape(1), 2);
    EXPECT_EQ(rgb_of(image, 0, 0), red);
    EXPECT_EQ(rgb_of(image, 0, 1), green);
    EXPECT_EQ(rgb_of(image, 1, 0), blue);
    EXPECT_EQ(rgb_of(image, 1, 1), white);
}

// The content inside a frame one pixel wider on each side and with a two-row title bar.
TEST_P(Layouts, ContentSitsInsideABlackFrame) {
    auto bytes = quad(GetParam().layout, GetParam().stride);
    // The frame is 4 wide and 5 high with the content at column 1, row 2. The content fills rows 2
    // to 3 and columns 1 to 2, and everything else must be black.
    auto image = frame_image({bytes.data(), 2, 2, GetParam().stride, GetParam().layout}, {4, 5, 1, 2});
    ASSERT_EQ(image.shape(0), 5);
    ASSERT_EQ(image.shape(1), 4);
    EXPECT_EQ(rgb_of(image, 2, 1), red);
    EXPECT_EQ(rgb_of(image, 3, 2), white);
    for (std::size_t column = 0; column < 4; ++column) {
        EXPECT_EQ(rgb_of(image, 0, column), black);
        EXPECT_EQ(rgb_of(image, 1, column), black);
        EXPECT_EQ(rgb_of(image, 4, column), black);
    }
    EXPECT_EQ(rgb_of(image, 2, 0), black);
    EXPECT_EQ(rgb_of(image, 3, 3), black);
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, Layouts,
    testing::Values(LayoutCase{"blue_first", Layout::blue_first, 8},
                    LayoutCase{"red_first", Layout::red_first, 8},
                    LayoutCase{"blue_first_padded_rows", Layout::blue_first, 12}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// A content larger than the frame (a window caught mid-resize) is cut at the frame's edges.
TEST(FrameImage, ContentBeyondTheFrameIsCut) {
    auto bytes = quad(Layout::blue_first, 8);
    // With the offset (-1, -1) the content's pixel (1, 1) lands on the frame's only pixel, hence
    // white. The other three fall outside.
    auto image = frame_image({bytes.data(), 2, 2, 8, Layout::blue_first}, {1, 1, -1, -1});
    ASSERT_EQ(image.shape(0), 1);
    ASSERT_EQ(image.shape(1), 1);
    EXPECT_EQ(rgb_of(image, 0, 0), white);
}

TEST(FrameImage, ContentOutsideTheFrameLeavesItBlack) {
    auto bytes = quad(Layout::blue_first, 8);
    // The content would start at column 5 of a frame 2 wide, so the part to copy is empty, and its
    // width must not turn negative.
    auto image = frame_image({bytes.data(), 2, 2, 8, Layout::blue_first}, {2, 2, 5, 0});
    EXPECT_EQ(rgb_of(image, 0, 0), black);
    EXPECT_EQ(rgb_of(image, 1, 1), black);
}

}  // namespace
}  // namespace velvane::wayland
