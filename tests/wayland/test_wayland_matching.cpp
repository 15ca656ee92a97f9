// Pairing wlr-foreign-toplevel handles with ext-foreign-toplevel-list ones, which share no id.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "wayland/matching.hpp"

namespace velvane::wayland {
namespace {

using Pairs = std::vector<std::optional<std::size_t>>;

struct PairingCase {
    const char* name;
    std::vector<HandleKey> listed;
    std::vector<HandleKey> managed;
    Pairs expected;
};

void PrintTo(const PairingCase& c, std::ostream* os) { *os << c.name; }

class Pairing : public testing::TestWithParam<PairingCase> {};

TEST_P(Pairing, PairsByTitleAndAppIdInAnnouncedOrder) {
    const auto& c = GetParam();
    EXPECT_EQ(pair_handles(c.listed, c.managed), c.expected);
}

const HandleKey foot_a{"a", "foot"}, foot_b{"b", "foot"}, gtk_a{"a", "gtk"};

INSTANTIATE_TEST_SUITE_P(
    Wayland, Pairing,
    testing::Values(
        PairingCase{"announced_in_another_order", {foot_a, foot_b, gtk_a}, {gtk_a, foot_b, foot_a},
                    {2, 1, 0}},
        PairingCase{"same_title_other_application", {gtk_a, foot_a}, {foot_a}, {1}},
        PairingCase{"identical_windows_pair_in_order", {foot_a, foot_b, foot_a}, {foot_a, foot_a},
                    {0, 2}},
        PairingCase{"a_listed_handle_is_taken_once", {foot_a}, {foot_a, foot_a}, {0, std::nullopt}},
        PairingCase{"a_title_not_yet_agreed", {foot_a}, {foot_b}, {std::nullopt}},
        PairingCase{"nothing_listed", {}, {foot_a}, {std::nullopt}},
        PairingCase{"nothing_managed", {foot_a}, {}, {}}),
    [](const testing::TestParamInfo<PairingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velvane::wayland
