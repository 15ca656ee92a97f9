// Pairing the two protocols' handles of one window, which share no key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velvane::wayland {

// Which protocol announced a handle.
enum class Side { listed, managed };

// Where a handle stands among every window announcement of both protocols on a connection.
struct Announcement {
    std::uint64_t number = 0;
    // The number of the announcement just before this one when that was of the other protocol
    // and had no partner yet (0 when none): a compositor announces a window it maps on both
    // protocols at once, one right after the other.
    std::uint64_t partner = 0;
};

// Numbers the announcements as libwayland dispatches them. Only those that arrive after the
// connection's first listing get partners: the windows that exist already are announced in a
// burst per protocol, where the last of one and the first of the other are neighbours by
// chance.
class Announcements {
public:
    Announcement announce(Side side);
    void go_live() noexcept { live_ = true; }

private:
    std::uint64_t count_ = 0;
    bool live_ = false;
    std::optional<Side> open_;  // the side of the last announcement, while it has no partner
};

// What both protocols say about a window, and where its handle was announced.
struct HandleKey {
    std::string title;
    std::string app_id;
    Announcement announced;
};

// For each managed handle (wlr-foreign-toplevel), the index of the listed handle
// (ext-foreign-toplevel-list) it belongs to, or none. Both lists hold only handles that are
// not paired yet. The protocols name no common id, so a pair is made only where it leaves no
// doubt, and always with the title and app id agreeing: two handles announced as partners
// pair with each other and never with another; a handle without a partner pairs with the one
// partnerless handle of the other side that has its title and app id, when that title and app
// id are on no other partnerless unpaired handle of either side. Anything else stays unpaired.
std::vector<std::optional<std::size_t>> pair_handles(const std::vector<HandleKey>& listed,
                                                     const std::vector<HandleKey>& managed);

}  // namespace velvane::wayland
