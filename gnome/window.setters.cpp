// WindowGnome actions: one call to the extension each, which refuses a gone window by name; a
// move or resize answers the frame it changes, read back until the change is applied.
#include <algorithm>
#include <chrono>
#include <thread>

#include "gnome/window.hpp"

namespace velvane::gnome {
namespace {

// Sends window actions to the shell extension and, for geometry, waits until they show. Each
// action calls current() first and then addresses the window by id_. move and resize keep the
// frame read before the request, because wait_frame needs it to tell a window that has not reacted
// yet from one that has.
constexpr std::chrono::seconds kSettle{1};
constexpr std::chrono::milliseconds kPollInterval{5};

bool same_place(const Frame& a, const Frame& b) { return a.x == b.x && a.y == b.y; }
bool same_size(const Frame& a, const Frame& b) { return a.width == b.width && a.height == b.height; }

}  // namespace

void WindowGnome::wait_frame(const Frame& before, bool (*landed)(const Frame&, const Frame&),
                             const Frame& target) const {
    // A request for the place or size the window already has changes nothing, so there is nothing
    // to wait for.
    if (landed(before, target)) return;
    const auto end = std::chrono::steady_clock::now() + kSettle;
    while (std::chrono::steady_clock::now() < end) {
        Frame now = current().frame;
        // Leaving the old frame counts as done even when the target is missed: a window sent from
        // (0, 0) to (50, -10) but placed at (50, 0) ends the wait. If neither happens within
        // kSettle, the method returns normally.
        if (landed(now, target) || !landed(now, before)) return;
        std::this_thread::sleep_for(kPollInterval);
    }
}

void WindowGnome::set_minimize(bool is_minimize) {
    shell_->act(is_minimize ? "Minimize" : "Unminimize", id_);
}

// Restoring also ends a fullscreen state (the extension's Unmaximize does both).
void WindowGnome::set_fullscreen(bool is_maximize) {
    shell_->act(is_maximize ? "Maximize" : "Unmaximize", id_);
}

void WindowGnome::move(core::Point point) {
    Frame before = parse_window(shell_->move(id_, point.get_x(), point.get_y()), "Move").frame;
    wait_frame(before, same_place, {point.get_x(), point.get_y(), before.width, before.height});
}

// The shell holds a window within its limits: the size waited for is the one it will take.
void WindowGnome::resize(core::Size size) {
    ShellWindow window = parse_window(shell_->resize(id_, size.get_width(), size.get_height()), "Resize");
    Frame target = window.frame;
    target.width = size.get_width();
    target.height = size.get_height();
    if (window.min) {
        target.width = std::max(target.width, window.min->get_width());
        target.height = std::max(target.height, window.min->get_height());
    }
    if (window.max) {
        target.width = std::min(target.width, window.max->get_width());
        target.height = std::min(target.height, window.max->get_height());
    }
    wait_frame(window.frame, same_size, target);
}

void WindowGnome::set_always_on_top(bool on_top) {
    shell_->act(on_top ? "MakeAbove" : "UnmakeAbove", id_);
}

void WindowGnome::close() {
    shell_->act("Close", id_);
}

void WindowGnome::to_foreground() {
    shell_->act("Activate", id_);
}

void WindowGnome::to_background() {
    shell_->act("Lower", id_);
}

}  // namespace velvane::gnome
