// The pairing of managed handles with listed ones, in announcement order per title and app id.
#include "wayland/matching.hpp"

namespace velvane::wayland {

std::vector<std::optional<std::size_t>> pair_handles(const std::vector<HandleKey>& listed,
                                                     const std::vector<HandleKey>& managed) {
    std::vector<bool> taken(listed.size(), false);
    std::vector<std::optional<std::size_t>> pairs;
    pairs.reserve(managed.size());
    for (const auto& key : managed) {
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < listed.size() && !found; ++i)
            if (!taken[i] && listed[i].title == key.title && listed[i].app_id == key.app_id)
                found = i;
        if (found) taken[*found] = true;
        pairs.push_back(found);
    }
    return pairs;
}

}  // namespace velvane::wayland
