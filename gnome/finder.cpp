// Listing GNOME Shell's windows, top-most first, and the finder queries answered from one listing.
#include "gnome/finder.hpp"

#include <sys/utsname.h>

#include "core/exceptions.hpp"
#include "gnome/listing.hpp"
#include "gnome/window.hpp"

namespace velvane::gnome {
namespace {

[[noreturn]] void throw_not_found() {
    throw core::exceptions::WindowDoesNotFoundException("Window does not found");
}

}  // namespace

FinderGnome::FinderGnome() : FinderGnome(std::make_shared<const Shell>()) {}

FinderGnome::FinderGnome(std::shared_ptr<const Shell> shell) : shell_(std::move(shell)) {}

std::vector<std::shared_ptr<core::Window>> FinderGnome::get_all_windows() const {
    std::vector<std::shared_ptr<core::Window>> windows;
    for (const auto& window : parse_listing(shell_->list()))
        windows.push_back(std::make_shared<WindowGnome>(shell_, window.id));
    return windows;
}

std::unique_ptr<std::string> FinderGnome::get_os() const {
    utsname names{};
    std::string kernel = uname(&names) == 0 ? names.sysname : "Linux";
    return std::make_unique<std::string>(kernel + "::Wayland");
}

std::vector<std::string> FinderGnome::get_all_titles() const {
    std::vector<std::string> titles;
    for (auto& window : parse_listing(shell_->list())) titles.push_back(std::move(window.title));
    return titles;
}

std::shared_ptr<core::Window> FinderGnome::get_window_by_title(std::string title) const {
    for (const auto& window : parse_listing(shell_->list()))
        if (window.title.find(title) != std::string::npos)
            return std::make_shared<WindowGnome>(shell_, window.id);
    throw_not_found();
}

std::shared_ptr<core::Window> FinderGnome::get_window_by_process_id(int process_id) const {
    for (const auto& window : parse_listing(shell_->list()))
        if (process_id != 0 && window.pid == process_id)
            return std::make_shared<WindowGnome>(shell_, window.id);
    throw_not_found();
}

// The shell's focus window, as one listing marks it: a focused menu or the desktop is none.
std::shared_ptr<core::Window> FinderGnome::get_active_window() const {
    for (const auto& window : parse_listing(shell_->list()))
        if (window.active) return std::make_shared<WindowGnome>(shell_, window.id);
    throw_not_found();
}

}  // namespace velvane::gnome
