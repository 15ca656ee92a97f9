// WindowWayland queries: each one round trip that also tells whether the window still exists.
#include <limits>

#include "core/geometry.hpp"
#include "wayland/window.hpp"

namespace velvane::wayland {

// Answers questions about one window from two sources: the Toplevel that protocol events keep
// current, and the connection's geometry source where there is one. Each query holds the display's
// call object until it returns and brings the window's state up to date before reading it. Both
// pointers are shared, so the Toplevel stays readable after the listing has forgotten a closed
// window.
WindowWayland::WindowWayland(std::shared_ptr<Connection> connection,
                             std::shared_ptr<Toplevel> toplevel)
    : connection_(std::move(connection)), toplevel_(std::move(toplevel)) {}

// Takes no call object and checks nothing about the window, so callers do both first. Each refusal
// has to throw, because the line after it dereferences what was just tested.
Placement WindowWayland::placement(const char* operation) const {
    auto* source = connection_->geometry();
    if (!source) connection_->refuse(operation, "the windows' geometry");
    auto found = source->placement(*toplevel_);
    if (!found) connection_->refuse(operation, "this window's geometry");
    return *found;
}

std::unique_ptr<bool> WindowWayland::is_valid() const {
    auto call = connection_->display().call();
    // Lets a close event the compositor has already sent arrive before the flag is read. A closed
    // window is an answer here, so require() is not used.
    connection_->display().roundtrip();
    return std::make_unique<bool>(!toplevel_->gone());
}

std::unique_ptr<std::string> WindowWayland::get_title() const {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    return std::make_unique<std::string>(toplevel_->current_title());
}

std::unique_ptr<int> WindowWayland::get_process_id() const {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    auto* source = connection_->geometry();
    // Without a geometry source the id is 0, not a refusal.
    return std::make_unique<int>(source ? source->process_id(*toplevel_) : 0);
}

std::unique_ptr<core::Size> WindowWayland::get_size() const {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    auto frame = placement("read a window's size").frame;
    return std::make_unique<core::Size>(frame.width, frame.height);
}

std::unique_ptr<core::QuadPoints> WindowWayland::get_points() {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    auto frame = placement("read a window's corners").frame;
    // Right and bottom lie one past the last pixel: x 10 with width 100 gives 110.
    const int right = frame.x + frame.width, bottom = frame.y + frame.height;
    return std::make_unique<core::QuadPoints>(core::Point(frame.x, frame.y),
                                              core::Point(right, frame.y),
                                              core::Point(right, bottom),
                                              core::Point(frame.x, bottom));
}

// No protocol tells a window's size limits: the answers of a window that sets none.
std::unique_ptr<core::Size> WindowWayland::get_min_size() {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    return std::make_unique<core::Size>(1, 1);
}

std::unique_ptr<core::Size> WindowWayland::get_max_size() {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    constexpr int unlimited = std::numeric_limits<int>::max();
    return std::make_unique<core::Size>(unlimited, unlimited);
}

// The geometry source's word where it knows the window (it pairs windows by identifier, so
// no other window's title can confuse it), else the wlr-foreign-toplevel state event's set.
Facts WindowWayland::facts(const char* operation) const {
    connection_->require(*toplevel_);
    if (auto* source = connection_->geometry())
        if (auto found = source->facts(*toplevel_)) return *found;
    const Managed& handle = managed(operation);
    return Facts{handle.activated, handle.minimized, handle.maximized, handle.app_id};
}

bool WindowWayland::is_minimized() const {
    auto call = connection_->display().call();
    return facts("tell whether a window is minimised").minimized;
}

bool WindowWayland::is_maximized() const {
    auto call = connection_->display().call();
    return facts("tell whether a window is maximised").maximized;
}

bool WindowWayland::is_active() const {
    auto call = connection_->display().call();
    return facts("tell whether a window has the keyboard focus").focused;
}

// The geometry source's class where it gives one (sway: an XWayland view's X class, which its
// foreign-toplevel list leaves empty), else the app id the compositor announces.
std::string WindowWayland::get_class_name() const {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    if (auto* source = connection_->geometry())
        if (auto found = source->facts(*toplevel_); found && !found->class_name.empty())
            return found->class_name;
    return toplevel_->current_app_id();
}

// NOTE: no Wayland protocol, and neither sway's IPC nor labwc, lets a client keep a window
// above the others or tells whether one is.
bool WindowWayland::is_always_on_top() const {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    connection_->refuse("tell whether a window is kept above the others", "an always-on-top state");
}

}  // namespace velvane::wayland
