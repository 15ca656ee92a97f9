// Pairing the two protocols' handles of one window, which share no key.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velvane::wayland {

// What both protocols say about a window.
struct HandleKey {
    std::string title;
    std::string app_id;
};

// For each managed handle (wlr-foreign-toplevel, in the order announced), the index of the
// listed handle (ext-foreign-toplevel-list, in the order announced) it belongs to, or none.
// The two protocols name no common id, but a compositor announces a window on both as it
// maps it, so the k-th managed handle with a given title and app id is the k-th listed one
// with the same: two identical windows pair in the order they appeared. A listed handle is
// paired at most once; a managed handle that matches none stays unpaired until its title or
// app id agrees.
std::vector<std::optional<std::size_t>> pair_handles(const std::vector<HandleKey>& listed,
                                                     const std::vector<HandleKey>& managed);

}  // namespace velvane::wayland
