// The one place that picks a backend: the build says which are compiled in; where X11 and
// Wayland both are, the session (WAYLAND_DISPLAY) or VELVANE_BACKEND picks at each call, and on
// Wayland the program serving the compositor's socket picks the channel: KWin and GNOME Shell
// list no windows to Wayland clients and are reached over the session bus instead.
#include "platform.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

#if defined(VELVANE_BACKEND_WINDOWS)
#include "windows/finder.hpp"
#elif defined(VELVANE_BACKEND_X11)
#include "x11/finder.hpp"
#endif
#if defined(VELVANE_BACKEND_WAYLAND)
#include "wayland/finder.hpp"
#endif
#if defined(VELVANE_BACKEND_KWIN)
#include "kwin/finder.hpp"
#endif
#if defined(VELVANE_BACKEND_GNOME)
#include "gnome/finder.hpp"
#endif

namespace velvane {
namespace {

[[maybe_unused]] std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

#if defined(VELVANE_BACKEND_X11)
// VELVANE_BACKEND names the backend outright; unset, a Wayland session gets Wayland.
bool wants_wayland() {
    std::string chosen = environment("VELVANE_BACKEND");
    if (chosen == "wayland") return true;
    if (chosen == "x11") return false;
    if (!chosen.empty())
        throw std::runtime_error("VELVANE_BACKEND is \"x11\" or \"wayland\"; got \"" + chosen + "\"");
    return !environment("WAYLAND_DISPLAY").empty();
}
#endif

#if defined(VELVANE_BACKEND_WAYLAND)
// The compositor's socket is connected once: a channel over the session bus lets it go, the
// wlroots backend speaks Wayland over it (a second connection would wait behind the first
// where one client is served at a time).
std::shared_ptr<core::Finder> wayland_finder() {
    auto socket = wayland::CompositorSocket::connect(wayland::kAnswerTimeout);
#if defined(VELVANE_BACKEND_KWIN)
    if (socket.program() == "kwin_wayland") return std::make_shared<kwin::FinderKWin>();
#endif
#if defined(VELVANE_BACKEND_GNOME)
    if (socket.program() == "gnome-shell") return std::make_shared<gnome::FinderGnome>();
#endif
    return std::make_shared<wayland::FinderWayland>(std::move(socket));
}
#endif

}  // namespace

std::shared_ptr<core::Finder> get_finder() {
#if defined(VELVANE_BACKEND_WINDOWS)
    return std::make_shared<windows::FinderWindows>();
#elif defined(VELVANE_BACKEND_X11) && defined(VELVANE_BACKEND_WAYLAND)
    if (wants_wayland()) return wayland_finder();
    return std::make_shared<x11::FinderX11>();
#elif defined(VELVANE_BACKEND_X11)
    if (environment("VELVANE_BACKEND") == "wayland")
        throw std::runtime_error("velvane was built without the Wayland backend");
    return std::make_shared<x11::FinderX11>();
#else
    throw std::runtime_error("velvane was built without a window backend for this platform");
#endif
}

}  // namespace velvane
