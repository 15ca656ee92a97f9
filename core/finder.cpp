// The generic finder queries: each lists the windows once and asks each at most one question.
#include "core/finder.hpp"

#include "core/exceptions.hpp"

namespace velvane::core {

std::vector<std::string> Finder::get_all_titles() const {
    std::vector<std::string> titles;
    for (const auto& window : get_all_windows()) titles.push_back(*window->get_title());
    return titles;
}

std::shared_ptr<Window> Finder::get_window_by_title(std::string title) const {
    for (const auto& window : get_all_windows())
        if (window->get_title()->find(title) != std::string::npos) return window;
    throw exceptions::WindowDoesNotFoundException("Window does not found");
}

// A window's process id is 0 when the platform cannot tell it, so 0 matches no window.
std::shared_ptr<Window> Finder::get_window_by_process_id(int process_id) const {
    for (const auto& window : get_all_windows())
        if (process_id != 0 && *window->get_process_id() == process_id) return window;
    throw exceptions::WindowDoesNotFoundException("Window does not found");
}

std::shared_ptr<Window> Finder::get_active_window() const {
    for (const auto& window : get_all_windows())
        if (window->is_active()) return window;
    throw exceptions::WindowDoesNotFoundException("Window does not found");
}

}  // namespace velvane::core
