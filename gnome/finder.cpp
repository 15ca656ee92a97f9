// Listing GNOME Shell's windows, top-most first: one List call answers every finder query.
#include "gnome/finder.hpp"

#include "gnome/window.hpp"
#include "posix/kernel_name.hpp"

namespace velvane::gnome {

FinderGnome::FinderGnome() : FinderGnome(std::make_shared<const Shell>()) {}

FinderGnome::FinderGnome(std::shared_ptr<const Shell> shell) : shell_(std::move(shell)) {}

core::Listing<ShellWindow> FinderGnome::listing() const {
    return {parse_listing(shell_->list()),
            {[](const ShellWindow& window) { return window.title; },
             [](const ShellWindow& window) { return window.pid; },
             [shell = shell_](const ShellWindow& window) -> std::shared_ptr<core::Window> {
                 return std::make_shared<WindowGnome>(shell, window.id);
             }}};
}

std::unique_ptr<std::string> FinderGnome::get_os() const {
    return std::make_unique<std::string>(posix::kernel_name("Linux") + "::Wayland");
}

// The shell's focus window, as one listing marks it: a focused menu or the desktop is none.
std::shared_ptr<core::Window> FinderGnome::get_active_window() const {
    return listing().first([](const ShellWindow& window) { return window.active; });
}

}  // namespace velvane::gnome
