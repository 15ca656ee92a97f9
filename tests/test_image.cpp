// bgra_to_rgb and rgba_to_rgb against their pixel-by-pixel definition, through the vector body
// and the tail.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <tuple>
#include <vector>

#include "core/image.hpp"

namespace {

// Runs the two pixel converters on random bytes and compares each output byte with the source byte
// it should come from. The parameters choose the pixel count, the byte offset into both buffers
// and the source order. One test body serves both orders, since the numeric value of the order is
// the index of red. Bytes outside the converted range are prefilled with a guard value and checked
// afterwards, so a write before the start or past the end shows up too.
constexpr unsigned char guard = 0xA5;

// The source's byte order: where red is in a pixel.
enum class Order { bgra = 2, rgba = 0 };

// count pixels, a misalignment of both buffers in bytes, and the source's byte order
class BgraToRgb : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t, Order>> {};

TEST_P(BgraToRgb, WritesRedGreenBlueOfEveryPixelAndNothingPastTheEnd) {
    const auto [count, offset, order] = GetParam();
    const auto red = static_cast<std::size_t>(order);
    // The seed depends on count and offset only, so a failing case repeats with the same bytes,
    // and both orders see identical input.
    std::mt19937 random(static_cast<unsigned>(count * 7 + offset));
    std::vector<unsigned char> source(offset + 4 * count);
    for (auto& byte : source) byte = static_cast<unsigned char>(random());
    // 64 guard bytes follow the output, room for a vector store that overshoots to land inside the
    // buffer and be seen.
    std::vector<unsigned char> target(offset + 3 * count + 64, guard);

    if (order == Order::bgra)
        velvane::core::bgra_to_rgb(source.data() + offset, target.data() + offset, count);
    else
        velvane::core::rgba_to_rgb(source.data() + offset, target.data() + offset, count);

    const unsigned char* pixels = source.data() + offset;
    const unsigned char* rgb = target.data() + offset;
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(rgb[3 * i + 0], pixels[4 * i + red]) << "red of pixel " << i;
        ASSERT_EQ(rgb[3 * i + 1], pixels[4 * i + 1]) << "green of pixel " << i;
        // Blue mirrors red around green: for bgra red is 2 and blue 2 - 2 = 0, for rgba red is 0
        // and blue 2.
        ASSERT_EQ(rgb[3 * i + 2], pixels[4 * i + 2 - red]) << "blue of pixel " << i;
    }
    for (std::size_t i = 0; i < offset; ++i) ASSERT_EQ(target[i], guard) << "before, byte " << i;
    for (std::size_t i = offset + 3 * count; i < target.size(); ++i)
        ASSERT_EQ(target[i], guard) << "after, byte " << i;
}

std::string label(const ::testing::TestParamInfo<BgraToRgb::ParamType>& info) {
    return "count" + std::to_string(std::get<0>(info.param)) + "_offset" +
           std::to_string(std::get<1>(info.param)) +
           (std::get<2>(info.param) == Order::bgra ? "_bgra" : "_rgba");
}

// Range excludes its end, so the counts run from 0 to 40; at 0 the whole target must still hold
// the guard.
INSTANTIATE_TEST_SUITE_P(SmallCounts, BgraToRgb,
                         ::testing::Combine(::testing::Range<std::size_t>(0, 41),
                                            ::testing::Values<std::size_t>(0, 3),
                                            ::testing::Values(Order::bgra, Order::rgba)),
                         label);
INSTANTIATE_TEST_SUITE_P(ScreenWithTail, BgraToRgb,
                         ::testing::Combine(::testing::Values<std::size_t>(1920 * 1080 + 13),
                                            ::testing::Values<std::size_t>(0, 1),
                                            ::testing::Values(Order::bgra, Order::rgba)),
                         label);

}  // namespace
