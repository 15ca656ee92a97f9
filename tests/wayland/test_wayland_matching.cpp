// Pairing wlr-foreign-toplevel handles with ext-foreign-toplevel-list ones, which share no id:
// by announcement where it tells, else only by a title and app id nothing else carries.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "wayland/matching.hpp"

namespace velvane::wayland {
namespace {

using Pairs = std::vector<std::optional<std::size_t>>;
// Checks the pairing of two handle lists in a table of cases, and the numbering of announcements
// that the pairing relies on in a test of its own. A case gives both lists and, for each managed
// handle, the index of its listed partner or none. The numbers in the cases are written by hand,
// so the table does not depend on the Announcements class.
constexpr std::nullopt_t none = std::nullopt;

// expected runs parallel to managed, and its values are positions in listed: {2, 1, 0} pairs the
// first managed handle with the third listed one.
struct PairingCase {
    const char* name;
    std::vector<HandleKey> listed;
    std::vector<HandleKey> managed;
    Pairs expected;
};

// Makes GoogleTest show a case by its name when it prints the parameter.
void PrintTo(const PairingCase& c, std::ostream* os) { *os << c.name; }

class Pairing : public testing::TestWithParam<PairingCase> {};

TEST_P(Pairing, PairsOnlyWhereNothingIsInDoubt) {
    const auto& c = GetParam();
    EXPECT_EQ(pair_handles(c.listed, c.managed), c.expected);
}

// A handle: its title and app id, its announcement's number and partner (0: none).
HandleKey handle(const char* title, const char* app_id, std::uint64_t number,
                 std::uint64_t partner = 0) {
    // The inner braces fill the handle's announcement, with the number first and the partner
    // second.
    return {title, app_id, {number, partner}};
}

// A partner may be recorded on either side. In live_twins the managed handle 13 names 12, which is
// listed at index 1; in managed_announced_first the listed handles carry the partner numbers
// instead. Announcements outrank titles: where partners 10 and 11 differ in title, the managed one
// stays unpaired although another listed handle matches its title and app id. In the last twin
// case, listed handle 7 already has partner 6, so it does not make the match with index 0
// ambiguous.
INSTANTIATE_TEST_SUITE_P(
    Wayland, Pairing,
    testing::Values(
        // Windows that existed before the connection: each protocol announces them in a burst.
        PairingCase{"burst_in_another_order",
                    {handle("a", "foot", 1), handle("b", "foot", 2), handle("a", "gtk", 3)},
                    {handle("a", "gtk", 4), handle("b", "foot", 5), handle("a", "foot", 6)},
                    {2, 1, 0}},
        PairingCase{"burst_twins_stay_unpaired",
                    {handle("a", "foot", 1), handle("a", "foot", 2), handle("b", "foot", 3)},
                    {handle("a", "foot", 4), handle("a", "foot", 5), handle("b", "foot", 6)},
                    {none, none, 2}},
        PairingCase{"same_title_other_application",
                    {handle("a", "gtk", 1), handle("a", "foot", 2)}, {handle("a", "foot", 3)}, {1}},
        PairingCase{"a_title_not_yet_agreed", {handle("a", "foot", 1)}, {handle("b", "foot", 2)},
                    {none}},
        // Windows mapped while connected: each announced on both protocols at once.
        PairingCase{"live_twins_pair_by_announcement",
                    {handle("a", "foot", 10), handle("a", "foot", 12)},
                    {handle("a", "foot", 13, 12), handle("a", "foot", 11, 10)}, {1, 0}},
        PairingCase{"managed_announced_first",
                    {handle("a", "foot", 11, 10), handle("a", "foot", 13, 12)},
                    {handle("a", "foot", 12), handle("a", "foot", 10)}, {1, 0}},
        PairingCase{"partners_that_disagree_pair_with_nobody",
                    {handle("b", "foot", 10), handle("a", "foot", 1)},
                    {handle("a", "foot", 11, 10)}, {none}},
        PairingCase{"a_partnered_handle_is_not_free_for_another",
                    {handle("a", "foot", 1), handle("a", "foot", 7, 6)},
                    {handle("a", "foot", 2)}, {0}},
        PairingCase{"nothing_listed", {}, {handle("a", "foot", 1)}, {none}},
        PairingCase{"nothing_managed", {handle("a", "foot", 1)}, {}, {}}),
    [](const testing::TestParamInfo<PairingCase>& info) { return std::string(info.param.name); });

// Both sides share one counter. The burst uses up 1 and 2, so the first live announcement is 3.
TEST(Announcements, PartnersAreNeighboursOfTwoSidesOnceLive) {
    Announcements announcements;
    // The burst: neighbours by chance, never partners.
    EXPECT_EQ(announcements.announce(Side::listed).partner, 0u);
    EXPECT_EQ(announcements.announce(Side::managed).partner, 0u);
    // From here on neighbours may become partners, but not across this point: 3 follows the
    // managed 2 and still gets none.
    announcements.go_live();
    struct Step {
        Side side;
        std::uint64_t number, partner;
    };
    // A partner is the announcement just before, if it came from the other side: 4 follows the
    // listed 3 and takes it, while 5 follows the managed 4 and gets 0. Then 6 takes 5, 7 and 8
    // each follow a listed one and get 0, and 9 takes 8.
    for (auto [side, number, partner] : {Step{Side::listed, 3, 0}, Step{Side::managed, 4, 3},
                                         Step{Side::managed, 5, 0}, Step{Side::listed, 6, 5},
                                         Step{Side::listed, 7, 0}, Step{Side::listed, 8, 0},
                                         Step{Side::managed, 9, 8}}) {
        // The steps depend on their order, because the object remembers what was announced before.
        Announcement made = announcements.announce(side);
        EXPECT_EQ(made.number, number);
        EXPECT_EQ(made.partner, partner) << "announcement " << number;
    }
}

}  // namespace
}  // namespace velvane::wayland
