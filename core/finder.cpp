// The generic finder queries: each lists the windows once and asks each at most one question.
#include "core/finder.hpp"

#include "core/listing.hpp"

namespace velvane::core {
namespace {

// The windows as their own records: each question a query asks is one call to the window.
Listing<std::shared_ptr<Window>> listing_of(std::vector<std::shared_ptr<Window>> windows) {
    return {std::move(windows),
            {[](const std::shared_ptr<Window>& window) { return *window->get_title(); },
             [](const std::shared_ptr<Window>& window) { return *window->get_process_id(); },
             [](const std::shared_ptr<Window>& window) { return window; }}};
}

}  // namespace

std::vector<std::string> Finder::get_all_titles() const { return listing_of(get_all_windows()).titles(); }

std::shared_ptr<Window> Finder::get_window_by_title(std::string title) const {
    return listing_of(get_all_windows()).first_titled(title);
}

std::shared_ptr<Window> Finder::get_window_by_process_id(int process_id) const {
    return listing_of(get_all_windows()).first_of_process(process_id);
}

std::shared_ptr<Window> Finder::get_active_window() const {
    return listing_of(get_all_windows()).first([](const std::shared_ptr<Window>& window) {
        return window->is_active();
    });
}

}  // namespace velvane::core
