// Whether sway shows a view whole: nothing of sway's covers it and it is wholly on its output.
#pragma once

#include <string>
#include <vector>

#include "wayland/sway_tree.hpp"

namespace velvane::wayland {

// Why `view` is not wholly shown on its output, as a clause ("another window covers part of
// it"); "" when it is. `views` is the whole tree's. Only sway's own views are known: a panel or
// a menu of another client may cover the view all the same.
std::string why_hidden(const SwayView& view, const std::vector<SwayView>& views);

}  // namespace velvane::wayland
