// Finding a window's view in sway's tree by what both protocols say of it, where the tree names
// no foreign-toplevel identifier (sway before 1.11).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "wayland/sway_tree.hpp"

namespace velvane::wayland {

// Whether the view carries the title and app id the compositor announces for a window. sway
// announces an XWayland view with its X class as app id on wlr-foreign-toplevel-management
// and with none on ext-foreign-toplevel-list: either is the view's.
bool announces(const SwayView& view, const std::string& title, const std::string& app_id);

// The index of the one view in `views` that carries `title` and `app_id`, when exactly one
// does and it is not among `taken` (views that belong to other windows already); else none,
// since a guess could name another window's view.
std::optional<std::size_t> only_view_named(const std::vector<SwayView>& views,
                                           const std::string& title, const std::string& app_id,
                                           const std::set<std::int64_t>& taken);

}  // namespace velvane::wayland
