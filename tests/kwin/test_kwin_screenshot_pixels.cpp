// KWin's raw pixels without a bus: the descriptions velvane reads or refuses, the image fitted
// to the frame (pixel values), and the capture helper's report line.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kwin/capture_report.hpp"
#include "kwin/screenshot_pixels.hpp"

namespace velvane::kwin {
namespace {

// QImage::Format numbers, as KWin sends them.
constexpr std::uint32_t kRGB32 = 4, kARGB32Premultiplied = 6, kRGB888 = 13, kRGBX8888 = 16,
                        kRGBA8888Premultiplied = 18;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
// gtest finds this by argument-dependent lookup when a comparison fails, so it must stay in Rgb's
// namespace. The channels are ints, which print as numbers; unsigned chars would print as
// characters.
void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255}, black{0, 0, 0},
    grey{10, 20, 30};

// `width` x `height` pixels of `colours` (row by row) in the byte order of `format`, rows
// padded to `stride` with 0x77.
std::vector<unsigned char> pixels(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t stride, const std::vector<Rgb>& colours) {
    // Row padding keeps the 0x77 fill, so a reader that stepped by width * 4 instead of the stride
    // would return colours of 119 and fail the comparison. The buffer is stride * height bytes,
    // padding after the last row included.
    std::vector<unsigned char> bytes(std::size_t{stride} * height, 0x77);
    // Qt's byte orders, the test's own: the 32-bit words are blue first in memory.
    const bool blue_first = format == kRGB32 || format == kARGB32Premultiplied;
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
        // A list shorter than the image repeats from its start, which lets four colours fill a
        // 50x40 image.
        const Rgb& c = colours[i % colours.size()];
        // Byte offset of pixel i, four bytes a pixel. With width 2 and stride 12, pixel 3 is row
        // 1, column 1, at 12 + 4 = 16. The stride must be at least width * 4, or the rows overlap
        // and the last one writes past the buffer.
        unsigned char* p = bytes.data() + (i / width) * stride + (i % width) * 4;
        p[0] = static_cast<unsigned char>(blue_first ? c.b : c.r);
        p[1] = static_cast<unsigned char>(c.g);
        p[2] = static_cast<unsigned char>(blue_first ? c.r : c.b);
        // Full alpha makes premultiplied channels equal to plain ones, so the same expected
        // colours hold for every format in the Fit cases.
        p[3] = 0xff;
    }
    return bytes;
}

// Flattens the image row by row, the order in which the cases list their pixels. Axis 0 is the
// row, axis 1 the column, and the last index runs red, green, blue.
std::vector<Rgb> colours_of(const core::Screenshot& image) {
    std::vector<Rgb> out;
    for (std::ptrdiff_t row = 0; row < image.shape(0); ++row)
        for (std::ptrdiff_t column = 0; column < image.shape(1); ++column) {
            const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(column);
            out.push_back({image.at(r, c, 0), image.at(r, c, 1), image.at(r, c, 2)});
        }
    return out;
}

// One image and the frame it must become. The description's values are given by position: format,
// width, height, stride, then scale, which is left to its default except in the scale 2 case. The
// result is compared as a whole, so expected needs frame_width * frame_height colours.
struct FitCase {
    const char* name;
    ImageDescription image;
    std::vector<Rgb> content;  // the image's pixels, row by row
    int frame_width, frame_height;
    std::vector<Rgb> expected;  // the frame's pixels, row by row
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class Fit : public testing::TestWithParam<FitCase> {};

TEST_P(Fit, FrameSizedPixels) {
    const auto& c = GetParam();
    const auto bytes = pixels(c.image.format, c.image.width, c.image.height, c.image.stride, c.content);
    // The size must count the padding of each row: stride 12 and height 2 give 24 bytes. A
    // mismatch ends the test here, before frame_image reads a buffer of another size than the
    // description claims.
    ASSERT_EQ(byte_count(c.image), bytes.size());
    const auto image = frame_image(bytes.data(), c.image, core::Size(c.frame_width, c.frame_height));
    EXPECT_EQ(image.shape(0), c.frame_height);
    EXPECT_EQ(image.shape(1), c.frame_width);
    EXPECT_EQ(colours_of(image), c.expected);
}

// Red and green above blue and white. Swapped channels, rows or columns each change this list.
const std::vector<Rgb> quad{red, green, blue, white};

// Case names become part of the test names, so they must be unique and use only letters, digits
// and underscores. In the cut case grey marks the column and row that must disappear, leaving the
// top left 2x2. In the scale 2 case each block has one colour, so it does not matter which of its
// four pixels is taken.
INSTANTIATE_TEST_SUITE_P(
    KWin, Fit,
    testing::Values(
        FitCase{"argb32_premultiplied_tight", {kARGB32Premultiplied, 2, 2, 8}, quad, 2, 2, quad},
        FitCase{"rgb32", {kRGB32, 2, 2, 8}, quad, 2, 2, quad},
        FitCase{"rgba8888_premultiplied_padded_rows", {kRGBA8888Premultiplied, 2, 2, 12}, quad, 2, 2, quad},
        FitCase{"rgbx8888", {kRGBX8888, 2, 2, 8}, quad, 2, 2, quad},
        // One column and row more than the frame (a fractional scale's rounding): cut.
        FitCase{"larger_by_rounding_is_cut",
                {kARGB32Premultiplied, 3, 3, 12},
                {red, green, grey, blue, white, grey, grey, grey, grey},
                2, 2, quad},
        // One short: the missing column and row are black.
        FitCase{"smaller_by_rounding_is_padded",
                {kARGB32Premultiplied, 1, 1, 4}, {red}, 2, 2, {red, black, black, black}},
        // A HiDPI output: each of the frame's pixels is one of a 2x2 block.
        FitCase{"twice_the_frame_at_scale_2_is_sampled_down",
                {kRGBA8888Premultiplied, 4, 4, 16, 2.0},
                {red, red, green, green, red, red, green, green,
                 blue, blue, white, white, blue, blue, white, white},
                2, 2, quad}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// The message is a fragment looked for inside the error text, not the whole of it.
struct RefusalCase {
    const char* name;
    ImageDescription image;
    const char* message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public testing::TestWithParam<RefusalCase> {};

// FAIL records the failure without throwing an exception of its own, so the handler below sees
// just what byte_count threw. An exception of another type leaves the test and fails it too.
TEST_P(Refusal, SaysWhatIsOutOfBounds) {
    try {
        byte_count(GetParam().image);
        FAIL() << "a description out of bounds was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
    }
}

// Where the size is at fault, the stride still fits the width, so nothing else is wrong: 100000 *
// 4 = 400000. A row of 10 pixels needs 40 bytes, so 39 is one short. The last case comes to 131072
// * 32768 = 4294967296 bytes, which is 0 in 32-bit arithmetic: the product has to be formed in a
// wider type to be refused.
INSTANTIATE_TEST_SUITE_P(
    KWin, Refusal,
    testing::Values(
        RefusalCase{"three_byte_format", {kRGB888, 2, 2, 8}, "QImage format 13, which velvane does not read"},
        RefusalCase{"invalid_format", {0, 2, 2, 8}, "QImage format 0,"},
        RefusalCase{"empty", {kRGB32, 0, 2, 0}, "0x2 pixels"},
        RefusalCase{"too_wide", {kRGB32, 100000, 1, 400000}, "100000x1 pixels"},
        RefusalCase{"stride_shorter_than_a_row", {kRGB32, 10, 10, 39}, "rows of 39 bytes"},
        RefusalCase{"stride_absurd", {kRGB32, 10, 10, 4000000000u}, "rows of 4000000000 bytes"},
        RefusalCase{"over_a_gibibyte", {kRGB32, 32768, 32768, 131072}, "at most 1 GiB"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(KWinFit, ImageOfAnotherSizeIsRefusedNotStretched) {
    // A well-formed description, with 50 * 4 = 200 bytes a row, so the refusal has to come from
    // comparing it with the frame. The Fit cases above allow a difference of one pixel, not of
    // half the frame.
    const ImageDescription image{kARGB32Premultiplied, 50, 40, 200};
    const auto bytes = pixels(image.format, image.width, image.height, image.stride, quad);
    try {
        frame_image(bytes.data(), image, core::Size(100, 80));
        FAIL() << "an image half the frame's size was taken";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("at 50x40 pixels, but its frame is 100x80"),
                  std::string::npos) << error.what();
    }
}

TEST(KWinReport, ImageAndRefusalRoundTrip) {
    CaptureReport image;
    image.kind = CaptureReport::Kind::image;
    // The values all differ, so two fields exchanged in writing or reading show up. 1.25 is exact
    // in binary and cannot lose anything to rounding on its way through text.
    image.image = {kRGBA8888Premultiplied, 640, 480, 2560, 1.25};
    const auto back = parse_report(format_report(image));
    EXPECT_EQ(back.kind, CaptureReport::Kind::image);
    EXPECT_EQ(back.image.format, 18u);
    EXPECT_EQ(back.image.width, 640u);
    EXPECT_EQ(back.image.height, 480u);
    EXPECT_EQ(back.image.stride, 2560u);
    EXPECT_DOUBLE_EQ(back.image.scale, 1.25);

    CaptureReport refused;
    refused.kind = CaptureReport::Kind::refused;
    refused.error_name = "org.kde.KWin.ScreenShot2.Error.NoAuthorized";
    // A report is one line, so the line break has to become a space. The message therefore comes
    // back changed, while the error name comes back as it was.
    refused.message = "not\nauthorised";
    const auto line = format_report(refused);
    EXPECT_EQ(line, "refused org.kde.KWin.ScreenShot2.Error.NoAuthorized not authorised\n");
    const auto again = parse_report(line);
    EXPECT_EQ(again.kind, CaptureReport::Kind::refused);
    EXPECT_EQ(again.error_name, refused.error_name);
    EXPECT_EQ(again.message, "not authorised");
}

class GarbledReport : public testing::TestWithParam<const char*> {};

TEST_P(GarbledReport, IsAnError) {
    EXPECT_THROW(parse_report(GetParam()), std::runtime_error);
}

// Too few fields, one too many, a negative width, a width above 32 bits, a scale that is not a
// number, unknown words and a second line. Each must end in a std::runtime_error: the out_of_range
// or invalid_argument of the standard number conversions are logic errors and would fail the test.
INSTANTIATE_TEST_SUITE_P(KWin, GarbledReport,
                         testing::Values("", "image 18 640 480", "image 18 640 480 2560 1 extra",
                                         "image 18 -640 480 2560 1", "image 18 99999999999 1 4 1",
                                         "image 18 640 480 2560 nan", "refused",
                                         "hello world", "image 18 640 480 2560 1\nfailed x"));

}  // namespace
}  // namespace velvane::kwin
