// Listing the compositor's windows, and the finder queries answered from one listing.
#include "wayland/finder.hpp"

#include <string>

#include "core/exceptions.hpp"
#include "posix/kernel_name.hpp"
#include "wayland/window.hpp"

namespace velvane::wayland {

FinderWayland::FinderWayland(CompositorSocket socket)
    : connection_(std::make_shared<Connection>(std::move(socket))) {}

// The windows as they are now, their processes told by the geometry source (0 without one).
// Only the listing waits, and the source when asked for a process, which only the query by
// process does, inside a call of its own.
core::Listing<std::shared_ptr<Toplevel>> FinderWayland::listing() const {
    auto call = connection_->display().call();
    return {connection_->windows(),
            {[](const std::shared_ptr<Toplevel>& toplevel) { return toplevel->current_title(); },
             [source = connection_->geometry()](const std::shared_ptr<Toplevel>& toplevel) {
                 return source ? source->process_id(*toplevel) : 0;
             },
             [connection = connection_](const std::shared_ptr<Toplevel>& toplevel)
                 -> std::shared_ptr<core::Window> {
                 return std::make_shared<WindowWayland>(connection, toplevel);
             }}};
}

std::unique_ptr<std::string> FinderWayland::get_os() const {
    return std::make_unique<std::string>(posix::kernel_name("Linux") + "::Wayland");
}

// One call for the listing and the processes the source tells. A compositor without a geometry
// source tells no window's process: the error says so, since no pid can be found there.
std::shared_ptr<core::Window> FinderWayland::get_window_by_process_id(int process_id) const {
    auto call = connection_->display().call();
    auto windows = listing();
    if (!connection_->geometry())
        core::throw_window_not_found(connection_->display().describe() +
                                     " does not tell clients the windows' processes");
    return windows.first_of_process(process_id);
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
            if (focused->empty()) core::throw_window_not_found();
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
    core::throw_window_not_found();
}

}  // namespace velvane::wayland
