// The behaviour cases' desktop over the simulated one: windows are set up as they are meant
// to behave, and nothing needs to be drawn or waited for.
#include "tests/windows/behaviour_desktop.hpp"
#include "windows/simulated/desktop.hpp"

namespace velvane::windows::testing {
namespace {

namespace sim = simulated;

constexpr DWORD own_pid = 4100;
constexpr DWORD helper_pid = 4200;

std::optional<sim::Extent> extent(const std::optional<Track>& track) {
    if (!track) return std::nullopt;
    return sim::Extent{track->width, track->height};
}

}  // namespace

HWND BehaviourDesktop::open(const WindowSpec& spec) {
    sim::WindowSetup setup;
    setup.title = spec.title;
    setup.class_name = spec.class_name;
    setup.rect = spec.rect;
    setup.min_track = extent(spec.min_track);
    setup.max_track = extent(spec.max_track);
    setup.color = spec.color;
    setup.process_id = spec.owner == Owner::self ? own_pid : helper_pid;
    setup.hung = spec.owner == Owner::hung_process;
    HWND hwnd = sim::desktop().create(setup);
    // A new window of an application is also its foreground window.
    sim::desktop().activate(hwnd);
    return hwnd;
}

bool BehaviourDesktop::settle_until(const std::function<bool()>& done) {
    sim::desktop().pump();
    return done();
}

void BehaviourDesktop::destroy(HWND hwnd) { sim::desktop().destroy(hwnd); }

DWORD BehaviourDesktop::own_process_id() const { return own_pid; }

DWORD BehaviourDesktop::helper_process_id(HWND) const { return helper_pid; }

RECT BehaviourDesktop::work_area() const { return sim::desktop().work_area; }

HWND BehaviourDesktop::foreground() const { return sim::desktop().foreground; }

std::vector<HWND> BehaviourDesktop::stacking() const {
    std::vector<HWND> visible;
    for (HWND hwnd : sim::desktop().z_order)
        if (sim::desktop().window(hwnd).setup.visible) visible.push_back(hwnd);
    return visible;
}

void BehaviourDesktop::reset() { sim::desktop().reset(); }

BehaviourDesktop& behaviour_desktop() {
    static BehaviourDesktop desktop;
    return desktop;
}

}  // namespace velvane::windows::testing
