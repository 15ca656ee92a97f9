// The simulated desktop's window model: z-order, show states, activation and message queues.
#include "windows/simulated/desktop.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace velvane::windows::simulated {
namespace {

// NOTE: Win32 parks a minimised top-level window at (-32000, -32000) with a small caption.
constexpr RECT iconic_rect{-32000, -32000, -32000 + 160, -32000 + 28};

HWND as_window(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }

// NOTE: a maximised window fills the work area with its sizing border outside it, as
// WM_GETMINMAXINFO's default maximised position and size place it.
RECT maximized_rect(const RECT& work_area, LONG frame) {
    // With the default work area of 1920 by 1040 and a frame of 8 this is (-8, -8, 1928, 1048).
    return {work_area.left - frame, work_area.top - frame, work_area.right + frame,
            work_area.bottom + frame};
}

}  // namespace

std::uint32_t SimulatedWindow::pixel(LONG x, LONG y) const {
    // Without the bound on x, a column past the right edge would read the next row: at width 4,
    // (5, 0) gives index 5, which is (1, 1). Rows below the image fail the size check instead, and
    // both cases show the setup colour.
    if (image_width > 0 && x < image_width) {
        auto index = static_cast<std::size_t>(y) * static_cast<std::size_t>(image_width) +
                     static_cast<std::size_t>(x);
        if (index < image.size()) return image[index];
    }
    return setup.color;
}

HWND Desktop::create(const WindowSetup& setup) {
    auto hwnd = as_window(next_handle_);
    next_handle_ += 2;
    SimulatedWindow window;
    window.setup = setup;
    window.rect = window.normal_rect = setup.rect;
    windows.emplace(key(hwnd), std::move(window));
    set_title(hwnd, setup.title);
    z_order.insert(band_top(false), hwnd);
    return hwnd;
}

void Desktop::destroy(HWND hwnd) {
    if (windows.erase(key(hwnd)) == 0) return;
    z_order.erase(std::remove(z_order.begin(), z_order.end(), hwnd), z_order.end());
    // Runs last, when the window is already out of the z-order and cannot be chosen as its own
    // successor.
    deactivate(hwnd);
}

SimulatedWindow* Desktop::find(HWND hwnd) {
    auto found = windows.find(key(hwnd));
    return found == windows.end() ? nullptr : &found->second;
}

SimulatedWindow& Desktop::window(HWND hwnd) {
    if (auto* found = find(hwnd)) return *found;
    throw std::out_of_range("no simulated window has this handle");
}

void Desktop::set_title(HWND hwnd, std::u16string title) {
    // A window's text is a NUL-terminated string, so nothing after a NUL is kept.
    if (auto* found = find(hwnd)) found->setup.title = title.substr(0, title.find(u'\0'));
}

void Desktop::paint(HWND hwnd, LONG width, std::vector<std::uint32_t> image) {
    auto& target = window(hwnd);
    target.image = std::move(image);
    target.image_width = width;
}

void Desktop::pump() {
    // Destroying inside the loop would erase the map entry being visited, so closures wait until
    // it ends. A window with two WM_CLOSE messages is listed twice, and the second destroy finds
    // nothing to do.
    std::vector<HWND> closing;
    for (auto& [handle, window] : windows) {
        // A hung window keeps its queue, to be read by a later pump once it no longer hangs.
        if (window.setup.hung) continue;
        for (UINT message : window.posted) {
            if (message != WM_CLOSE) continue;
            ++window.close_requests;
            if (window.setup.accepts_close) closing.push_back(as_window(handle));
        }
        window.posted.clear();
    }
    for (HWND hwnd : closing) destroy(hwnd);
}

void Desktop::show(SimulatedWindow& window, HWND hwnd, int command) {
    const bool was_minimized = window.state == ShowState::minimized;
    switch (command) {
    case SW_MINIMIZE:
        // Minimising twice must not overwrite the answer: the second time the state is already
        // minimized, and the window would forget it had been maximised.
        if (!was_minimized) window.restore_maximized = window.state == ShowState::maximized;
        window.state = ShowState::minimized;
        window.rect = iconic_rect;
        window.setup.visible = true;
        deactivate(hwnd);
        return;
    case SW_MAXIMIZE:
        window.state = ShowState::maximized;
        window.rect = maximized_rect(work_area, frame);
        window.setup.visible = true;
        activate(hwnd);
        return;
    case SW_RESTORE:
    case SW_SHOWNOACTIVATE:
        // Both return a minimised window to its most recent size and position, which is
        // the maximised one when it was maximised before; a restore also ends maximising.
        if (was_minimized && window.restore_maximized) {
            window.state = ShowState::maximized;
            window.rect = maximized_rect(work_area, frame);
        } else if (was_minimized || command == SW_RESTORE) {
            // SW_SHOWNOACTIVATE on a window that is not minimised skips both branches and changes
            // only its visibility.
            window.state = ShowState::normal;
            window.rect = window.normal_rect;
        }
        window.setup.visible = true;
        if (command == SW_RESTORE) activate(hwnd);
        return;
    default:
        return;
    }
}

std::vector<HWND>::iterator Desktop::band_top(bool topmost) {
    if (topmost) return z_order.begin();
    return std::find_if(z_order.begin(), z_order.end(),
                        [this](HWND hwnd) { return !window(hwnd).topmost; });
}

// NOTE: Win32 keeps the topmost windows above all others: HWND_TOP raises a window to the top
// of its own band, HWND_NOTOPMOST leaves a window that is not topmost where it is, and
// HWND_BOTTOM ends a topmost window's standing.
void Desktop::place(HWND hwnd, HWND insert_after) {
    auto& moved = window(hwnd);
    if (insert_after == HWND_NOTOPMOST && !moved.topmost) return;
    const bool band_changes = insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST ||
                              insert_after == HWND_BOTTOM;
    if (band_changes) moved.topmost = insert_after == HWND_TOPMOST;
    z_order.erase(std::remove(z_order.begin(), z_order.end(), hwnd), z_order.end());
    if (insert_after == HWND_BOTTOM) {
        z_order.push_back(hwnd);
        return;
    }
    auto after = std::find(z_order.begin(), z_order.end(), insert_after);
    z_order.insert(after == z_order.end() ? band_top(moved.topmost) : after + 1, hwnd);
}

void Desktop::activate(HWND hwnd) {
    // Refusing leaves both foreground and active as they were, though show() has already changed
    // the window's state.
    if (refuse_foreground) return;
    foreground = active = hwnd;
}

void Desktop::deactivate(HWND hwnd) {
    // Losing a background window must not move the activation.
    if (foreground != hwnd && active != hwnd) return;
    // NOTE: Win32 activates the next top-level window in z-order that can take it.
    HWND next = nullptr;
    for (HWND candidate : z_order) {
        const auto* window = find(candidate);
        if (candidate != hwnd && window && window->setup.visible &&
            window->state != ShowState::minimized) {
            next = candidate;
            break;
        }
    }
    // Both become null when no visible, unminimised window remains.
    foreground = active = next;
}

bool Desktop::enter(const char* name, std::vector<std::intptr_t> args) {
    calls.push_back({name, std::move(args)});
    auto hooks = hooks_.equal_range(name);
    std::vector<std::function<void()>> due;
    // Due hooks are moved out and erased before any runs, so each fires once. A hook may then make
    // the same call without running itself again, and one it registers under this name waits for
    // the next call.
    for (auto it = hooks.first; it != hooks.second; ++it) due.push_back(std::move(it->second));
    hooks_.erase(hooks.first, hooks.second);
    for (auto& action : due) action();
    // Looked up after the hooks, so a hook can still plan a fault for this very call. After
    // fail(name, 2) the count goes from 2 to 1, then the entry is erased: two calls fail and the
    // third succeeds.
    auto fault = faults_.find(name);
    if (fault == faults_.end()) return true;
    if (--fault->second == 0) faults_.erase(fault);
    return false;
}

// Counts add up: planning one fault and then two makes the next three calls fail.
void Desktop::fail(const std::string& name, int times) { faults_[name] += times; }

void Desktop::before(const std::string& name, std::function<void()> action) {
    hooks_.emplace(name, std::move(action));
}

HGDIOBJ Desktop::new_handle() {
    auto value = next_handle_;
    next_handle_ += 2;
    return reinterpret_cast<HGDIOBJ>(value);
}

HGDIOBJ Desktop::stock_bitmap() const { return reinterpret_cast<HGDIOBJ>(std::uintptr_t{0x0185000F}); }

// These values repeat the member initialisers in the header; change both together, or the desktop
// would differ before and after its first reset.
void Desktop::reset() {
    windows.clear();
    z_order.clear();
    foreground = active = nullptr;
    refuse_foreground = false;
    work_area = RECT{0, 0, 1920, 1040};
    frame = 8;
    min_track = Extent{136, 39};
    max_track = Extent{1940, 1100};
    dcs.clear();
    bitmaps.clear();
    calls.clear();
    faults_.clear();
    hooks_.clear();
}

Desktop& desktop() {
    static Desktop instance;
    return instance;
}

}  // namespace velvane::windows::simulated
