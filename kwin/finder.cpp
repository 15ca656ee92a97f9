// Listing KWin's windows in one script round, and the finder queries filtered from it.
#include "kwin/finder.hpp"

#include <sys/utsname.h>

#include <stdexcept>

#include "core/exceptions.hpp"
#include "kwin/window.hpp"

namespace velvane::kwin {
namespace {

[[noreturn]] void throw_not_found() {
    throw core::exceptions::WindowDoesNotFoundException("Window does not found");
}

}  // namespace

FinderKWin::FinderKWin()
    : FinderKWin(dbus::Bus::session(dbus::Clock::now() + kTimeout), kTimeout) {}

FinderKWin::FinderKWin(dbus::Bus bus, std::chrono::milliseconds timeout)
    : channel_(std::make_shared<Channel>(std::move(bus), timeout)) {}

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

std::vector<std::shared_ptr<core::Window>> FinderKWin::get_all_windows() const {
    std::vector<std::shared_ptr<core::Window>> windows;
    for (const auto& description : list()) windows.push_back(window(description));
    return windows;
}

std::unique_ptr<std::string> FinderKWin::get_os() const {
    utsname names{};
    std::string kernel = uname(&names) == 0 ? names.sysname : "Linux";
    return std::make_unique<std::string>(kernel + "::Wayland");
}

std::vector<std::string> FinderKWin::get_all_titles() const {
    std::vector<std::string> titles;
    for (const auto& description : list()) titles.push_back(description.title);
    return titles;
}

std::shared_ptr<core::Window> FinderKWin::get_window_by_title(std::string title) const {
    for (const auto& description : list())
        if (description.title.find(title) != std::string::npos) return window(description);
    throw_not_found();
}

std::shared_ptr<core::Window> FinderKWin::get_window_by_process_id(int process_id) const {
    for (const auto& description : list())
        if (process_id != 0 && description.pid == process_id) return window(description);
    throw_not_found();
}

std::shared_ptr<core::Window> FinderKWin::get_active_window() const {
    auto answer = channel_->run({{"op", "active"}});
    if (answer.value("none", false)) throw_not_found();
    return window(describe(answer["window"]));
}

}  // namespace velvane::kwin
