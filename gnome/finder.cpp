// Listing GNOME Shell's windows, top-most first, and the finder queries answered from one listing.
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

std::vector<std::shared_ptr<core::Window>> FinderGnome::get_all_windows() const { return listing().windows(); }

std::unique_ptr<std::string> FinderGnome::get_os() const {
    return std::make_unique<std::string>(posix::kernel_name("Linux") + "::Wayland");
}

std::vector<std::string> FinderGnome::get_all_titles() const { return listing().titles(); }

std::shared_ptr<core::Window> FinderGnome::get_window_by_title(std::string title) const {
    return listing().first_titled(title);
}

std::shared_ptr<core::Window> FinderGnome::get_window_by_process_id(int process_id) const {
    return listing().first_of_process(process_id);
}

// The shell's focus window, as one listing marks it: a focused menu or the desktop is none.
std::shared_ptr<core::Window> FinderGnome::get_active_window() const {
    return listing().first([](const ShellWindow& window) { return window.active; });
}

}  // namespace velvane::gnome
