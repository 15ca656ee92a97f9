// Pixel layouts: the common BGRX fast case and the general conversion of other true-colour layouts.
#include <gtest/gtest.h>

#include <vector>

#include "x11/pixels.hpp"

namespace velvane::x11 {
namespace {

struct PixelCase {
    const char* name;
    PixelFormat format;
    std::vector<std::uint8_t> row;  // one pixel of pure red, then one of pure blue
};

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class Pixels : public testing::TestWithParam<PixelCase> {};

TEST_P(Pixels, BecomeBlueFirstQuadruples) {
    const auto& c = GetParam();
    // The 0xAA filling shows that the fourth byte of each pixel is really written as 0 and not
    // left as it was.
    std::vector<std::uint8_t> out(8, 0xAA);
    to_bgrx(c.format, c.row.data(), 2, out.data());
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 255, 0, 255, 0, 0, 0}));
}

// Each row holds red then blue as they lie in memory. Red in the 565 layout is 0xF800, stored low
// byte first as 00 F8, and its 5-bit maximum of 31 must widen to 255, not 248. Red in the 30-bit
// layout is 0x3FF00000, stored as 00 00 F0 3F, and its 10-bit 1023 narrows to 255.
INSTANTIATE_TEST_SUITE_P(
    Screenshot, Pixels,
    testing::Values(
        PixelCase{"bgrx32_lsb", {32, 32, true, 0xFF0000, 0xFF00, 0xFF}, {0, 0, 255, 0, 255, 0, 0, 0}},
        PixelCase{"xrgb32_msb", {32, 32, false, 0xFF0000, 0xFF00, 0xFF}, {0, 255, 0, 0, 0, 0, 0, 255}},
        PixelCase{"rgb565_lsb", {16, 32, true, 0xF800, 0x07E0, 0x1F}, {0x00, 0xF8, 0x1F, 0x00}},
        PixelCase{"bgr24_lsb", {24, 32, true, 0xFF0000, 0xFF00, 0xFF}, {0, 0, 255, 255, 0, 0}},
        PixelCase{"rgb30_lsb", {32, 32, true, 0x3FF00000, 0xFFC00, 0x3FF},
                  {0x00, 0x00, 0xF0, 0x3F, 0xFF, 0x03, 0x00, 0x00}}),
    [](const testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

TEST(PixelFormat, OnlyTheCommonLayoutIsBgrx) {
    EXPECT_TRUE((PixelFormat{32, 32, true, 0xFF0000, 0xFF00, 0xFF}.is_bgrx()));
    EXPECT_FALSE((PixelFormat{32, 32, false, 0xFF0000, 0xFF00, 0xFF}.is_bgrx()));
    // Depth and byte order match here; the swapped red and blue masks alone rule the layout out.
    EXPECT_FALSE((PixelFormat{32, 32, true, 0xFF, 0xFF00, 0xFF0000}.is_bgrx()));
    EXPECT_FALSE((PixelFormat{16, 32, true, 0xF800, 0x07E0, 0x1F}.is_bgrx()));
}

// Rows round up to 32 bits: five 24-bit pixels take 15 bytes and pad to 16, three 16-bit pixels
// take 6 and pad to 8, and seven 32-bit pixels fill 28 exactly.
TEST(PixelFormat, RowsArePaddedToTheScanlineUnit) {
    EXPECT_EQ((PixelFormat{24, 32, true, 0, 0, 0}.stride(5)), 16u);
    EXPECT_EQ((PixelFormat{16, 32, true, 0, 0, 0}.stride(3)), 8u);
    EXPECT_EQ((PixelFormat{32, 32, true, 0, 0, 0}.stride(7)), 28u);
}

}  // namespace
}  // namespace velvane::x11
