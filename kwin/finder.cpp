// Listing KWin's windows in one script round, and the active window in another.
#include "kwin/finder.hpp"

#include <stdexcept>

#include "kwin/window.hpp"
#include "posix/kernel_name.hpp"

namespace velvane::kwin {

FinderKWin::FinderKWin()
    : FinderKWin(dbus::Bus::session(dbus::Clock::now() + kTimeout), kTimeout) {}

FinderKWin::FinderKWin(dbus::Bus bus, std::chrono::milliseconds timeout)
    : channel_(std::make_shared<Channel>(std::move(bus), timeout)) {}

// All or nothing: one entry that describe() rejects throws out of the whole query, even if another
// window would have matched.
std::vector<Description> FinderKWin::list() const {
    auto answer = channel_->run({{"op", "list"}});
    auto windows = answer.find("windows");
    if (windows == answer.end() || !windows->is_array())
        throw std::runtime_error("velvane's KWin script listed no windows");
    std::vector<Description> found;
    for (const auto& window : *windows) found.push_back(describe(window));
    return found;
}

std::shared_ptr<core::Window> FinderKWin::window(const Description& description) const {
    return std::make_shared<WindowKWin>(channel_, description.id);
}

core::Listing<Description> FinderKWin::listing() const {
    return {list(),
            {[](const Description& description) { return description.title; },
             [](const Description& description) { return description.pid; },
             [this](const Description& description) { return window(description); }}};
}

std::unique_ptr<std::string> FinderKWin::get_os() const {
    return std::make_unique<std::string>(posix::kernel_name("Linux") + "::Wayland");
}

std::shared_ptr<core::Window> FinderKWin::get_active_window() const {
    auto answer = channel_->run({{"op", "active"}});
    if (answer.value("none", false)) core::throw_window_not_found();
    return window(describe(answer["window"]));
}

}  // namespace velvane::kwin
