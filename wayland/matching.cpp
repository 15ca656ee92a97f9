// Pairing managed handles with listed ones: by announcement where it tells, else by a title and
// app id that no other candidate shares.
#include "wayland/matching.hpp"

#include <map>
#include <utility>

namespace velvane::wayland {

Announcement Announcements::announce(Side side) {
    Announcement made{++count_, 0};
    if (live_ && open_ && *open_ != side) {
        made.partner = made.number - 1;
        open_.reset();
    } else {
        open_ = live_ ? std::optional(side) : std::nullopt;
    }
    return made;
}

namespace {

bool same_window(const HandleKey& a, const HandleKey& b) {
    return a.title == b.title && a.app_id == b.app_id;
}

bool partners(const HandleKey& a, const HandleKey& b) {
    return (a.announced.partner != 0 && a.announced.partner == b.announced.number) ||
           (b.announced.partner != 0 && b.announced.partner == a.announced.number);
}

// Whether a handle was announced together with one of the other side, present here or not.
bool spoken_for(const HandleKey& key, const std::vector<HandleKey>& others) {
    if (key.announced.partner != 0) return true;
    for (const auto& other : others)
        if (other.announced.partner == key.announced.number) return true;
    return false;
}

using Key = std::pair<std::string, std::string>;

// How many partnerless handles carry each title and app id.
std::map<Key, int> count_free(const std::vector<HandleKey>& keys, const std::vector<HandleKey>& others) {
    std::map<Key, int> counts;
    for (const auto& key : keys)
        if (!spoken_for(key, others)) ++counts[{key.title, key.app_id}];
    return counts;
}

}  // namespace

std::vector<std::optional<std::size_t>> pair_handles(const std::vector<HandleKey>& listed,
                                                     const std::vector<HandleKey>& managed) {
    auto free_listed = count_free(listed, managed), free_managed = count_free(managed, listed);
    std::vector<std::optional<std::size_t>> pairs;
    pairs.reserve(managed.size());
    for (const auto& key : managed) {
        std::optional<std::size_t> found;
        const bool announced_together = spoken_for(key, listed);
        const Key window{key.title, key.app_id};
        const bool unique = !announced_together && free_managed[window] == 1 && free_listed[window] == 1;
        for (std::size_t i = 0; i < listed.size() && !found; ++i) {
            if (!same_window(listed[i], key)) continue;
            if (announced_together ? partners(listed[i], key)
                                   : unique && !spoken_for(listed[i], managed))
                found = i;
        }
        pairs.push_back(found);
    }
    return pairs;
}

}  // namespace velvane::wayland
