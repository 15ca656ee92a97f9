// sway's views paired with the listed windows: by foreign-toplevel identifier, else by title and app id.
#include "wayland/sway_geometry.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/exceptions.hpp"
#include "wayland/sway_cover.hpp"
#include "wayland/sway_pairing.hpp"

namespace velvane::wayland {
namespace {

Rectangle rectangle(const SwayRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// NOTE: sway 1.12 aborts (SIGABRT, the whole session with it) when a floating container is
// moved so far that its far edge passes 2^31 - 1, and it keeps no bound of its own. A corner
// within 2^30 of the origin leaves room for any frame up to 2^30 wide: further is clamped
// there, as X11's coordinates are clamped to its 16 bits.
constexpr int kReach = 1 << 30;

int within_reach(int coordinate) { return std::clamp(coordinate, -kReach, kReach); }

}  // namespace

SwayGeometry::SwayGeometry(std::unique_ptr<SwayIpc> ipc, const Display* display,
                           std::string version)
    : ipc_(std::move(ipc)), display_(display), version_(std::move(version)) {}

template <class Ask>
decltype(auto) SwayGeometry::through_ipc(Ask&& ask) {
    try {
        return ask();
    } catch (const core::exceptions::WindowDoesNotValidException&) {
        throw;
    } catch (const std::runtime_error&) {
        // sway's Wayland socket closes with its IPC socket: a round trip tells whether sway
        // has gone (throwing "velvane lost its connection to ...") or only refused. An IPC
        // that used up the call's time keeps its own word for it.
        if (display_ && CallClock::Clock::now() < display_->clock().deadline()) display_->roundtrip();
        throw;
    }
}

std::unique_ptr<SwayGeometry> SwayGeometry::from_environment(const Display& display) {
    auto path = SwayIpc::socket_from_environment();
    if (!path) return nullptr;
    auto ipc = std::make_unique<SwayIpc>(*path, SwayIpc::kTimeout, &display.clock());
    // A stale SWAYSOCK (a sway that has gone) leaves the windows without a geometry source
    // rather than failing every call; so does one inherited from another session (a
    // compositor nested in sway, or started beside it), whose windows are not these.
    std::string version;
    try {
        version = ipc->check();
        int sway = ipc->peer_process();
        if (sway == 0 || sway != display.compositor_process()) return nullptr;
    } catch (const std::runtime_error&) {
        return nullptr;
    }
    return std::make_unique<SwayGeometry>(std::move(ipc), &display, std::move(version));
}

// A listed window is known by its identifier, which sway's tree names from 1.11 on; one that
// only wlr-foreign-toplevel-management announces (sway before 1.9) by its record's number.
static std::string key_of(const Toplevel& toplevel) {
    if (!toplevel.identifier.empty()) return toplevel.identifier;
    return "#" + std::to_string(toplevel.number());
}

void SwayGeometry::remember(const std::vector<SwayView>& views) {
    std::set<std::int64_t> present;
    for (const SwayView& view : views) present.insert(view.con_id);
    std::map<std::string, Known> kept;
    for (const auto& [key, known] : known_)
        if (present.count(known.con_id)) kept.emplace(key, known);
    for (const SwayView& view : views)
        if (!view.foreign_toplevel_identifier.empty())
            kept[view.foreign_toplevel_identifier] = {view.pid, view.con_id};
    known_ = std::move(kept);
}

std::optional<std::size_t> SwayGeometry::pair_by_name(const Toplevel& toplevel,
                                                      const std::vector<SwayView>& views) const {
    std::set<std::int64_t> taken;
    for (const auto& [key, known] : known_) taken.insert(known.con_id);
    for (const SwayView& view : views)
        if (!view.foreign_toplevel_identifier.empty()) taken.insert(view.con_id);
    return only_view_named(views, toplevel.current_title(), toplevel.current_app_id(), taken);
}

// NOTE: sway gives a view's title to both protocols at once, so a window whose title and app
// id no event changed from before get_tree until the round trip after it carried them in the
// tree too: the one view that carries them is the window's.
SwayGeometry::Resolved SwayGeometry::resolve(const std::vector<const Toplevel*>& toplevels) {
    std::vector<std::uint64_t> renamed;
    for (const Toplevel* toplevel : toplevels) renamed.push_back(toplevel->current_renamed());
    Resolved found{through_ipc([this] { return ipc_->views(); }), {}};
    remember(found.views);
    std::vector<std::size_t> unconfirmed;
    for (std::size_t i = 0; i < toplevels.size(); ++i) {
        std::optional<std::size_t> index;
        auto known = known_.find(key_of(*toplevels[i]));
        for (std::size_t v = 0; known != known_.end() && v < found.views.size() && !index; ++v)
            if (found.views[v].con_id == known->second.con_id) index = v;
        if (!index && !toplevels[i]->gone() && (index = pair_by_name(*toplevels[i], found.views)))
            unconfirmed.push_back(i);
        found.of.push_back(index);
    }
    if (unconfirmed.empty()) return found;
    if (display_) through_ipc([this] { display_->roundtrip(); });
    for (std::size_t i : unconfirmed) {
        if (toplevels[i]->gone() || toplevels[i]->current_renamed() != renamed[i]) {
            found.of[i].reset();
            continue;
        }
        const SwayView& view = found.views[*found.of[i]];
        known_[key_of(*toplevels[i])] = {view.pid, view.con_id};
    }
    return found;
}

// Whether views that name no identifier carry the window's title and app id more than once.
static bool shares_name(const Toplevel& toplevel, const std::vector<SwayView>& views) {
    int count = 0;
    for (const SwayView& view : views)
        if (view.foreign_toplevel_identifier.empty() &&
            announces(view, toplevel.current_title(), toplevel.current_app_id()))
            ++count;
    return count > 1;
}

const SwayGeometry::Known* SwayGeometry::known(const Toplevel& toplevel) {
    auto found = known_.find(key_of(toplevel));
    if (found == known_.end()) {
        resolve({&toplevel});
        found = known_.find(key_of(toplevel));
    }
    return found == known_.end() ? nullptr : &found->second;
}

std::optional<SwayView> SwayGeometry::view_of(const Toplevel& toplevel, const char* operation) {
    Resolved found = resolve({&toplevel});
    if (found.of.front()) return std::move(found.views[*found.of.front()]);
    if (operation && shares_name(toplevel, found.views)) {
        throw core::exceptions::PermissionDeniedException(
            "velvane cannot tell for sure which of sway's views is this window: another window "
            "has its title and app id, and " + (version_.empty() ? "this sway" : "sway " + version_) +
            " names no window's foreign-toplevel identifier in its tree, so velvane will not " +
            operation + " there");
    }
    return std::nullopt;
}

SwayView SwayGeometry::required_view(const Toplevel& toplevel, const char* operation) {
    auto view = view_of(toplevel, operation);
    if (!view) {
        throw core::exceptions::WindowDoesNotValidException(
            std::string("sway no longer has the window, so it cannot ") + operation);
    }
    return *view;
}

std::optional<Placement> SwayGeometry::placement(const Toplevel& toplevel) {
    auto view = view_of(toplevel, "tell where it is");
    if (!view) return std::nullopt;
    return Placement{rectangle(view->frame), rectangle(view->content)};
}

int SwayGeometry::process_id(const Toplevel& toplevel) {
    const Known* view = known(toplevel);
    return view ? static_cast<int>(view->pid) : 0;
}

std::optional<Exposure> SwayGeometry::exposure(const Toplevel& toplevel) {
    Resolved found = resolve({&toplevel});
    if (!found.of.front()) return std::nullopt;
    const SwayView& view = found.views[*found.of.front()];
    return Exposure{{rectangle(view.frame), rectangle(view.content)},
                    view.output,
                    rectangle(view.output_rect),
                    why_hidden(view, found.views)};
}

// One get_tree for the view's placement and floating state, then the command; a view gone
// in between is told by sway's refusal.
void SwayGeometry::move(const Toplevel& toplevel, core::Point corner) {
    auto view = required_view(toplevel, "move it");
    through_ipc([&] {
        ipc_->move_frame(view, within_reach(corner.get_x()), within_reach(corner.get_y()));
    });
}

void SwayGeometry::resize(const Toplevel& toplevel, core::Size size) {
    auto view = required_view(toplevel, "resize it");
    through_ipc([&] { ipc_->resize_frame(view, size.get_width(), size.get_height()); });
}

// The container is remembered, so these are one command each.
bool SwayGeometry::focus(const Toplevel& toplevel) {
    const Known* view = known(toplevel);
    if (!view) return false;
    through_ipc([&] { ipc_->focus(view->con_id); });
    return true;
}

bool SwayGeometry::kill(const Toplevel& toplevel) {
    const Known* view = known(toplevel);
    if (!view) return false;
    through_ipc([&] { ipc_->kill(view->con_id); });
    return true;
}

// NOTE: sway has no minimised or maximised window (a view is tiled, floating, fullscreen or
// in the scratchpad): both are false, as sway's own foreign-toplevel state says. The class is
// the view's app id, or an XWayland view's X class, which sway's foreign-toplevel list leaves
// empty.
std::optional<Facts> SwayGeometry::facts(const Toplevel& toplevel) {
    auto view = view_of(toplevel);
    if (!view) return std::nullopt;
    return Facts{view->focused, false, false, view->app_id};
}

// A focused view that sway gives no identifier is told by the listed window paired with it;
// one paired with none tells nothing: the protocol's state is asked.
std::optional<std::string> SwayGeometry::focused() {
    for (SwayView& view : through_ipc([this] { return ipc_->views(); })) {
        if (!view.focused) continue;
        if (!view.foreign_toplevel_identifier.empty()) return std::move(view.foreign_toplevel_identifier);
        for (const auto& [key, known] : known_)
            if (known.con_id == view.con_id && key.front() != '#') return key;
        return std::nullopt;
    }
    return std::string();
}

bool SwayGeometry::leave_fullscreen(const Toplevel& toplevel) {
    const Known* view = known(toplevel);
    if (!view) return false;
    through_ipc([&] { ipc_->command(view->con_id, "fullscreen disable"); });
    return true;
}

// sway's focus order: the most recently focused view first. Windows sway does not report
// keep their listed order after those it does.
void SwayGeometry::order(std::vector<std::shared_ptr<Toplevel>>& toplevels) {
    std::vector<const Toplevel*> asked;
    for (const auto& toplevel : toplevels) asked.push_back(toplevel.get());
    Resolved found = resolve(asked);
    std::map<const Toplevel*, std::size_t> rank;
    for (std::size_t i = 0; i < asked.size(); ++i)
        rank.emplace(asked[i], found.of[i].value_or(found.views.size()));
    std::stable_sort(toplevels.begin(), toplevels.end(), [&](const auto& a, const auto& b) {
        return rank[a.get()] < rank[b.get()];
    });
}

}  // namespace velvane::wayland
