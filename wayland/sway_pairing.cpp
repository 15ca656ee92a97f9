// A window's view by its title and app id, only where no other view carries them.
#include "wayland/sway_pairing.hpp"

namespace velvane::wayland {

bool announces(const SwayView& view, const std::string& title, const std::string& app_id) {
    if (view.title != title) return false;
    return view.app_id == app_id || (view.shell == "xwayland" && app_id.empty());
}

std::optional<std::size_t> only_view_named(const std::vector<SwayView>& views,
                                           const std::string& title, const std::string& app_id,
                                           const std::set<std::int64_t>& taken) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (!announces(views[i], title, app_id)) continue;
        if (found) return std::nullopt;
        found = i;
    }
    if (found && taken.count(views[*found].con_id)) return std::nullopt;
    return found;
}

}  // namespace velvane::wayland
