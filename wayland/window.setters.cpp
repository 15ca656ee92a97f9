// WindowWayland actions: wlr-foreign-toplevel requests, and the geometry source's where it has one.
#include "wayland/window.hpp"

namespace velvane::wayland {
namespace {

constexpr const char* kManagement = "wlr-foreign-toplevel-management-unstable-v1";

}  // namespace

Managed& WindowWayland::managed(const char* operation) const {
    if (!toplevel_->managed) connection_->refuse(operation, kManagement);
    return *toplevel_->managed;
}

void WindowWayland::set_minimize(bool is_minimize) {
    connection_->require(*toplevel_);
    request(managed("minimise or restore a window"), is_minimize ? Change::minimise : Change::unminimise);
    connection_->display().flush();
}

void WindowWayland::set_fullscreen(bool is_maximize) {
    connection_->require(*toplevel_);
    request(managed("maximise or restore a window"), is_maximize ? Change::maximise : Change::unmaximise);
    connection_->display().flush();
}

void WindowWayland::move(core::Point point) {
    connection_->require(*toplevel_);
    auto* source = connection_->geometry();
    if (!source) connection_->refuse("move a window", "the windows' geometry");
    source->move(*toplevel_, point);
}

void WindowWayland::resize(core::Size size) {
    connection_->require(*toplevel_);
    auto* source = connection_->geometry();
    if (!source) connection_->refuse("resize a window", "the windows' geometry");
    source->resize(*toplevel_, size);
}

void WindowWayland::close() {
    connection_->require(*toplevel_);
    auto* source = connection_->geometry();
    if (!toplevel_->managed && source && source->kill(*toplevel_)) return;
    request(managed("close a window"), Change::close);
    connection_->display().flush();
}

// Activation needs a seat to activate the window for.
void WindowWayland::to_foreground() {
    connection_->require(*toplevel_);
    auto* source = connection_->geometry();
    if (source && source->focus(*toplevel_)) return;
    auto& handle = managed("bring a window to the foreground");
    if (!connection_->seat()) connection_->refuse("bring a window to the foreground", "a seat");
    activate(handle, connection_->seat());
    connection_->display().flush();
}

// NOTE: no Wayland protocol lowers a window, and no compositor's own channel does either:
// the window is checked and left where it is.
void WindowWayland::to_background() { connection_->require(*toplevel_); }

}  // namespace velvane::wayland
