// FinderWindows: one WindowWindows per visible top-level window, in EnumWindows' order.
#include "windows/finder.hpp"

#include <exception>

#include "core/listing.hpp"

#include "windows/win32.hpp"
#include "windows/window.hpp"

namespace velvane::windows {
namespace {

// What the enumeration callback fills: the windows so far, or the error that stopped it.
struct Listing {
    std::vector<std::shared_ptr<core::Window>> windows;
    std::exception_ptr error;
};

void add_if_visible(HWND hwnd, Listing& listing) {
    if (!IsWindowVisible(hwnd)) return;
    auto handle = std::make_shared<HWND>(hwnd);
    listing.windows.push_back(std::make_shared<WindowWindows>(handle));
}

// No exception may unwind through EnumWindows' C frame: it is kept and the enumeration stops.
BOOL CALLBACK enumerate(HWND hwnd, LPARAM lParam) {
    auto& listing = *reinterpret_cast<Listing*>(lParam);
    try {
        add_if_visible(hwnd, listing);
        return TRUE;
    } catch (...) {
        listing.error = std::current_exception();
        return FALSE;
    }
}

// What the search for one window in the listing fills: the handle sought, and whether the
// enumeration met it visible.
struct Search {
    HWND wanted;
    bool listed = false;
};

BOOL CALLBACK look_for(HWND hwnd, LPARAM lParam) {
    auto& search = *reinterpret_cast<Search*>(lParam);
    if (hwnd != search.wanted) return TRUE;
    search.listed = IsWindowVisible(hwnd) != 0;
    return FALSE;
}

// Whether get_all_windows would list the window, without making an object per window.
bool listed(HWND hwnd) {
    Search search{hwnd};
    EnumWindows(look_for, reinterpret_cast<LPARAM>(&search));
    return search.listed;
}

}  // namespace

std::vector<std::shared_ptr<core::Window>> FinderWindows::get_all_windows() const {
    Listing listing;
    EnumWindows(enumerate, reinterpret_cast<LPARAM>(&listing));
    if (listing.error) std::rethrow_exception(listing.error);
    return std::move(listing.windows);
}

// NOTE: the foreground may be a window no listing shows (a hidden one, the desktop's own)
// or none at all, while another desktop (the lock screen, a UAC prompt) has the input.
std::shared_ptr<core::Window> FinderWindows::get_active_window() const {
    HWND foreground = GetForegroundWindow();
    if (!foreground || !listed(foreground))
        core::throw_window_not_found();
    return std::make_shared<WindowWindows>(std::make_shared<HWND>(foreground));
}

std::unique_ptr<std::string> FinderWindows::get_os() const {
    return std::make_unique<std::string>("Windows::Windows");
}

}  // namespace velvane::windows
