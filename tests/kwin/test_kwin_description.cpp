// A window's description from the script's answer: KWin's floating-point frame in whole
// pixels, the client's size limits made outer ones by the decoration, "no limit" kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kwin/description.hpp"

namespace velvane::kwin {
namespace {

constexpr int kNone = std::numeric_limits<int>::max();

nlohmann::json decorated() {
    // A 300x200 frame around a 290x170 client: 10 wide and 30 tall of decoration.
    return {{"id", "{u}"}, {"title", "t"}, {"pid", 7}, {"x", -4.4}, {"y", 10.6},
            {"width", 300}, {"height", 200}, {"client_width", 290}, {"client_height", 170},
            {"min_width", 0}, {"min_height", 50}, {"max_width", 800},
            {"max_height", 2147483647}};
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
                                           "min_width", "max_height"));

}  // namespace
}  // namespace velvane::kwin
