// sway's views paired with the listed windows by their foreign-toplevel identifiers.
#include "wayland/sway_geometry.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/exceptions.hpp"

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

SwayGeometry::SwayGeometry(std::unique_ptr<SwayIpc> ipc, const Display* display)
    : ipc_(std::move(ipc)), display_(display) {}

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
    try {
        ipc->check();
        int sway = ipc->peer_process();
        if (sway == 0 || sway != display.compositor_process()) return nullptr;
    } catch (const std::runtime_error&) {
        return nullptr;
    }
    return std::make_unique<SwayGeometry>(std::move(ipc), &display);
}

void SwayGeometry::remember(const std::vector<SwayView>& views) {
    known_.clear();
    for (const SwayView& view : views)
        if (!view.foreign_toplevel_identifier.empty())
            known_[view.foreign_toplevel_identifier] = {view.pid, view.con_id};
}

const SwayGeometry::Known* SwayGeometry::known(const Toplevel& toplevel) {
    if (toplevel.identifier.empty()) return nullptr;
    auto found = known_.find(toplevel.identifier);
    if (found == known_.end()) {
        remember(through_ipc([this] { return ipc_->views(); }));
        found = known_.find(toplevel.identifier);
    }
    return found == known_.end() ? nullptr : &found->second;
}

std::optional<SwayView> SwayGeometry::view_of(const Toplevel& toplevel) {
    if (toplevel.identifier.empty()) return std::nullopt;
    for (SwayView& view : through_ipc([this] { return ipc_->views(); })) {
        if (view.foreign_toplevel_identifier == toplevel.identifier) return std::move(view);
    }
    return std::nullopt;
}

SwayView SwayGeometry::required_view(const Toplevel& toplevel, const char* operation) {
    auto view = view_of(toplevel);
    if (!view) {
        throw core::exceptions::WindowDoesNotValidException(
            std::string("sway no longer has the window, so it cannot ") + operation);
    }
    return *view;
}

std::optional<Placement> SwayGeometry::placement(const Toplevel& toplevel) {
    auto view = view_of(toplevel);
    if (!view) return std::nullopt;
    return Placement{rectangle(view->frame), rectangle(view->content)};
}

int SwayGeometry::process_id(const Toplevel& toplevel) {
    const Known* view = known(toplevel);
    return view ? static_cast<int>(view->pid) : 0;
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

// A focused view that sway gives no identifier tells nothing: the protocol's state is asked.
std::optional<std::string> SwayGeometry::focused() {
    for (SwayView& view : through_ipc([this] { return ipc_->views(); })) {
        if (!view.focused) continue;
        if (view.foreign_toplevel_identifier.empty()) return std::nullopt;
        return std::move(view.foreign_toplevel_identifier);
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
    std::vector<SwayView> views = through_ipc([this] { return ipc_->views(); });
    remember(views);
    std::map<std::string, std::size_t> rank;
    for (const SwayView& view : views) {
        rank.emplace(view.foreign_toplevel_identifier, rank.size());
    }
    auto rank_of = [&](const std::shared_ptr<Toplevel>& toplevel) {
        auto found = rank.find(toplevel->identifier);
        return found == rank.end() ? rank.size() : found->second;
    };
    std::stable_sort(toplevels.begin(), toplevels.end(),
                     [&](const auto& a, const auto& b) { return rank_of(a) < rank_of(b); });
}

}  // namespace velvane::wayland
