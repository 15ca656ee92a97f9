// Listing the compositor's windows, and the finder queries answered from one listing.
#include "wayland/finder.hpp"

#include <sys/utsname.h>

#include <string>

#include "core/exceptions.hpp"
#include "wayland/window.hpp"

namespace velvane::wayland {
namespace {

constexpr const char* kNotFound = "Window does not found";

[[noreturn]] void throw_not_found() { throw core::exceptions::WindowDoesNotFoundException(kNotFound); }

// A compositor without a geometry source tells no window's process: say so, since no pid can
// be found there.
[[noreturn]] void throw_no_processes(const Display& display) {
    throw core::exceptions::WindowDoesNotFoundException(
        std::string(kNotFound) + " (" + display.describe() +
        " does not tell clients the windows' processes)");
}

}  // namespace

FinderWayland::FinderWayland(CompositorSocket socket)
    : connection_(std::make_shared<Connection>(std::move(socket))) {}

std::vector<std::shared_ptr<core::Window>> FinderWayland::get_all_windows() const {
    auto call = connection_->display().call();
    std::vector<std::shared_ptr<core::Window>> windows;
    for (auto& toplevel : connection_->windows())
        windows.push_back(std::make_shared<WindowWayland>(connection_, toplevel));
    return windows;
}

std::unique_ptr<std::string> FinderWayland::get_os() const {
    utsname names{};
    std::string kernel = uname(&names) == 0 ? names.sysname : "Linux";
    return std::make_unique<std::string>(kernel + "::Wayland");
}

std::vector<std::string> FinderWayland::get_all_titles() const {
    auto call = connection_->display().call();
    std::vector<std::string> titles;
    for (const auto& toplevel : connection_->windows()) titles.push_back(toplevel->current_title());
    return titles;
}

std::shared_ptr<core::Window> FinderWayland::get_window_by_title(std::string title) const {
    auto call = connection_->display().call();
    for (auto& toplevel : connection_->windows())
        if (toplevel->current_title().find(title) != std::string::npos)
            return std::make_shared<WindowWayland>(connection_, toplevel);
    throw_not_found();
}

std::shared_ptr<core::Window> FinderWayland::get_window_by_process_id(int process_id) const {
    auto call = connection_->display().call();
    auto* source = connection_->geometry();
    auto windows = connection_->windows();
    if (!source) throw_no_processes(connection_->display());
    // 0 is the process of a window the source cannot tell, so it matches none.
    for (auto& toplevel : windows)
        if (process_id != 0 && source->process_id(*toplevel) == process_id)
            return std::make_shared<WindowWayland>(connection_, toplevel);
    throw_not_found();
}

// The window the geometry source says has the focus, else the one whose wlr-foreign-toplevel
// state holds `activated`; one the compositor says is activated but that velvane cannot pair
// with a listed window is refused, not reported as none.
std::shared_ptr<core::Window> FinderWayland::get_active_window() const {
    auto call = connection_->display().call();
    auto windows = connection_->windows();
    if (auto* source = connection_->geometry()) {
        if (auto focused = source->focused()) {
            for (auto& toplevel : windows)
                if (!focused->empty() && toplevel->identifier == *focused)
                    return std::make_shared<WindowWayland>(connection_, toplevel);
            if (focused->empty()) throw_not_found();
        }
    }
    if (!connection_->manages())
        connection_->refuse("tell which window has the keyboard focus", kManagementProtocol);
    for (auto& toplevel : windows)
        if (toplevel->managed && toplevel->managed->activated)
            return std::make_shared<WindowWayland>(connection_, toplevel);
    if (connection_->activated_unpaired())
        throw core::exceptions::PermissionDeniedException(
            std::string("velvane cannot tell for sure which window has the keyboard focus: the ") +
            kManagementProtocol + " handle the compositor says is activated matches no one "
            "listed window (another window shares its title and app id)");
    throw_not_found();
}

}  // namespace velvane::wayland
