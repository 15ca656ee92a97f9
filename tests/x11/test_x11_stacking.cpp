// The listing's order from the places of the windows' frames among the root's children.
#include <gtest/gtest.h>

#include <vector>

#include "x11/stacking.hpp"

namespace velvane::x11 {
namespace {

constexpr std::size_t kNone = kUnplaced;

struct OrderCase {
    const char* name;
    std::vector<xcb_window_t> clients;  // the window manager's order, bottom to top
    std::vector<std::size_t> places;    // each client's frame among the root's children
    std::vector<xcb_window_t> expected;  // top-most first
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class Order : public testing::TestWithParam<OrderCase> {};

TEST_P(Order, FollowsTheFramesThenTheManager) {
    const auto& c = GetParam();
    EXPECT_EQ(top_most_first(c.clients, c.places), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Stacking, Order,
    testing::Values(
        OrderCase{"as_listed", {1, 2, 3}, {4, 7, 9}, {3, 2, 1}},
        // A stale list: the frames say the first window was raised since.
        OrderCase{"stale_list", {1, 2, 3}, {9, 4, 7}, {1, 3, 2}},
        // Tabs of one frame keep the manager's order, at the frame's place.
        OrderCase{"one_frame", {1, 2, 3, 4}, {5, 8, 8, 6}, {3, 2, 4, 1}},
        // Windows whose frame is gone come last, in the manager's order.
        OrderCase{"unplaced_last", {1, 2, 3, 4}, {kNone, 3, kNone, 0}, {2, 4, 3, 1}},
        OrderCase{"none_placed", {1, 2}, {kNone, kNone}, {2, 1}},
        OrderCase{"empty", {}, {}, {}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velvane::x11
