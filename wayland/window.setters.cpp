// WindowWayland actions: wlr-foreign-toplevel requests, and the geometry source's where it has one.
#include "wayland/window.hpp"

#include <string>

#include "core/exceptions.hpp"

namespace velvane::wayland {
// NOTE: a request is followed by a round trip, not a flush alone. A compositor that finds a
// client's socket hung up drops it without reading what is still buffered, so a request sent
// just before the finder disconnects would be lost on a busy machine; once the round trip is
// answered, the compositor has acted on it.

Managed& WindowWayland::managed(const char* operation) const {
    if (toplevel_->managed) return *toplevel_->managed;
    if (!connection_->manages()) connection_->refuse(operation, kManagementProtocol);
    // The two protocols name no common id: a window whose handles cannot be told apart from
    // another's is refused rather than risk acting on the other.
    throw core::exceptions::PermissionDeniedException(
        std::string("velvane cannot tell for sure which ") + kManagementProtocol +
        " handle is this window's (another window shares its title and app id, or the "
        "compositor's two descriptions of it disagree), so it will not " + operation + " there");
}

void WindowWayland::set_minimize(bool is_minimize) {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    request(managed("minimise or restore a window"), is_minimize ? Change::minimise : Change::unminimise);
    connection_->display().roundtrip();
}

// Restoring also takes a window out of the fullscreen state it put itself into (a video, a
// presentation): a caller restoring a window means it to stop covering the output.
void WindowWayland::set_fullscreen(bool is_maximize) {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    // sway has no maximised state to leave; its own command reaches a window whose handle
    // cannot be paired too (an XWayland window, whose app id sway's list leaves empty).
    auto* source = connection_->geometry();
    if (!is_maximize && source && source->leave_fullscreen(*toplevel_)) return;
    auto& handle = managed("maximise or restore a window");
    request(handle, is_maximize ? Change::maximise : Change::unmaximise);
    if (!is_maximize) request(handle, Change::leave_fullscreen);
    connection_->display().roundtrip();
}

void WindowWayland::move(core::Point point) {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    auto* source = connection_->geometry();
    if (!source) connection_->refuse("move a window", "the windows' geometry");
    source->move(*toplevel_, point);
}

void WindowWayland::resize(core::Size size) {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    auto* source = connection_->geometry();
    if (!source) connection_->refuse("resize a window", "the windows' geometry");
    source->resize(*toplevel_, size);
}

void WindowWayland::close() {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    auto* source = connection_->geometry();
    if (source && source->kill(*toplevel_)) return;
    request(managed("close a window"), Change::close);
    connection_->display().roundtrip();
}

// Activation needs a seat to activate the window for.
void WindowWayland::to_foreground() {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    auto* source = connection_->geometry();
    if (source && source->focus(*toplevel_)) return;
    auto& handle = managed("bring a window to the foreground");
    if (!connection_->seat()) connection_->refuse("bring a window to the foreground", "a seat");
    activate(handle, connection_->seat());
    connection_->display().roundtrip();
}

void WindowWayland::set_always_on_top(bool) {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
    connection_->refuse("keep a window above the others", "an always-on-top state");
}

// NOTE: no Wayland protocol lowers a window, and no compositor's own channel does either:
// the window is checked and left where it is.
void WindowWayland::to_background() {
    auto call = connection_->display().call();
    connection_->require(*toplevel_);
}

}  // namespace velvane::wayland
