// The one place that picks a backend: the build says which are compiled in; where X11 and
// Wayland both are, the session (WAYLAND_DISPLAY) or VELVANE_BACKEND picks at each call, and on
// Wayland the program serving the compositor's socket picks the channel: KWin and GNOME Shell
// list no windows to Wayland clients and are reached over the session bus instead.
#include "platform.hpp"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/missing_part.hpp"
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
#include "gnome/interface.hpp"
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

#if defined(VELVANE_BACKEND_X11)
// The build's words for each desktop's part it left out (cmake/parts.cmake): where a user meets
// that desktop, velvane says what it lacks rather than failing as on a desktop it cannot serve.
[[maybe_unused]] constexpr core::MissingPart kWaylandMissing{
    "the Wayland backend", "the windows of a Wayland session", VELVANE_WAYLAND_MISSING_NEEDS,
    VELVANE_WAYLAND_MISSING_PACKAGES, VELVANE_WAYLAND_MISSING_OFF};
[[maybe_unused]] constexpr core::MissingPart kKWinMissing{
    "KWin's channel", "KDE Plasma's windows", VELVANE_KWIN_MISSING_NEEDS,
    VELVANE_KWIN_MISSING_PACKAGES, VELVANE_KWIN_MISSING_OFF};
[[maybe_unused]] constexpr core::MissingPart kGnomeMissing{
    "GNOME Shell's channel", "GNOME's windows", VELVANE_GNOME_MISSING_NEEDS,
    VELVANE_GNOME_MISSING_PACKAGES, VELVANE_GNOME_MISSING_OFF};
#endif

#if defined(VELVANE_BACKEND_WAYLAND)
// Plasma's session runs KWin behind kwin_wayland_wrapper, which listens for it.
bool is_kwin(const std::string& program) {
    return program == "kwin_wayland" || program == "kwin_wayland_wrapper";
}

#if defined(VELVANE_BACKEND_KWIN) || defined(VELVANE_BACKEND_GNOME)
// The desktop that owns `name` on the session bus serves this socket only when its process is
// the socket's listener or a child of it: a compositor nested in another session (a KWin or
// GNOME Shell started inside a desktop for testing) shares that session's bus, whose desktop
// would answer with its own windows. Gives the bus when it is this socket's desktop's (or
// nobody owns the name now, as while KWin's wrapper restarts it: its calls then say so), and
// otherwise none, with `mismatch` saying why.
std::optional<dbus::Bus> desktop_bus(const wayland::CompositorSocket& socket, const char* name,
                                     std::string& mismatch) {
    auto deadline = dbus::Clock::now() + wayland::kAnswerTimeout;
    auto bus = dbus::Bus::session(deadline);
    int owner = bus.owner_process(name, deadline);
    if (owner == 0 || socket.served_by(owner)) return bus;
    mismatch = std::string("The session bus's ") + name + " is process " + std::to_string(owner) +
               ", which is neither this socket's compositor (process " +
               std::to_string(socket.process()) + ", " + socket.program() +
               ") nor a child of it: another session's desktop, so velvane did not ask it.";
    return std::nullopt;
}
#endif

// The compositor's socket is connected once: a channel over the session bus lets it go, the
// wlroots backend speaks Wayland over it (a second connection would wait behind the first
// where one client is served at a time). The socket's listener is told by its executable.
std::shared_ptr<core::Finder> wayland_finder() {
    auto socket = wayland::CompositorSocket::connect(wayland::kAnswerTimeout);
    const std::string& program = socket.program();
    std::string mismatch;
#if defined(VELVANE_BACKEND_KWIN)
    if (is_kwin(program))
        if (auto bus = desktop_bus(socket, kwin::kKWinName, mismatch))
            return std::make_shared<kwin::FinderKWin>(std::move(*bus), kwin::FinderKWin::kTimeout);
#else
    if (is_kwin(program)) throw std::runtime_error(core::built_without(kKWinMissing));
#endif
#if defined(VELVANE_BACKEND_GNOME)
    if (program == "gnome-shell")
        if (auto bus = desktop_bus(socket, gnome::kShellName, mismatch))
            return std::make_shared<gnome::FinderGnome>(std::make_shared<const gnome::Shell>(
                std::move(*bus), dbus::Clock::now() + gnome::kCallBudget));
#else
    if (program == "gnome-shell") throw std::runtime_error(core::built_without(kGnomeMissing));
#endif
    try {
        return std::make_shared<wayland::FinderWayland>(std::move(socket));
    } catch (const std::runtime_error& error) {
        if (mismatch.empty()) throw;
        throw std::runtime_error(std::string(error.what()) + ". " + mismatch);
    }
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
    if (wants_wayland())
        throw std::runtime_error(core::built_without(kWaylandMissing) +
                                 " Until then, VELVANE_BACKEND=x11 reaches the session's X11 "
                                 "(XWayland) windows alone.");
    return std::make_shared<x11::FinderX11>();
#else
    throw std::runtime_error("velvane was built without a window backend for this platform");
#endif
}

}  // namespace velvane
