// WindowGnome queries: each one call to the extension, which also tells whether the window still exists.
#include <limits>
#include <stdexcept>
#include <string>

#include "core/exceptions.hpp"
#include "gnome/window.hpp"

namespace velvane::gnome {

// Sharing the Shell keeps its bus connection open for as long as the window object lives, even
// after the finder is gone. No call is made here, so a stale id shows only at the first query.
WindowGnome::WindowGnome(std::shared_ptr<const Shell> shell, std::uint64_t id)
    : shell_(std::move(shell)), id_(id) {}

// Nothing is cached, so two getters in a row may describe different moments. A closed window
// surfaces as WindowDoesNotValidException, other failures as std::runtime_error.
ShellWindow WindowGnome::current() const { return parse_window(shell_->window(id_)); }

std::unique_ptr<bool> WindowGnome::is_valid() const {
    try {
        // Only the exception matters; the description is dropped.
        current();
        return std::make_unique<bool>(true);
    } catch (const core::exceptions::WindowDoesNotValidException&) {
        // Timeouts, a shell that quit and malformed answers pass through to the caller, since none
        // of them shows that the window is gone.
        return std::make_unique<bool>(false);
    }
}

std::unique_ptr<std::string> WindowGnome::get_title() const {
    return std::make_unique<std::string>(current().title);
}

std::unique_ptr<int> WindowGnome::get_process_id() const { return std::make_unique<int>(current().pid); }

std::unique_ptr<core::Size> WindowGnome::get_size() const {
    // Taken from one answer, so width and height belong to the same moment.
    auto frame = current().frame;
    return std::make_unique<core::Size>(frame.width, frame.height);
}

std::unique_ptr<core::QuadPoints> WindowGnome::get_points() {
    auto frame = current().frame;
    const int right = frame.x + frame.width, bottom = frame.y + frame.height;
    // Clockwise from the top left: a frame at 100, 50 of 800 by 600 gives (100, 50), (900, 50),
    // (900, 650), (100, 650).
    return std::make_unique<core::QuadPoints>(core::Point(frame.x, frame.y), core::Point(right, frame.y),
                                              core::Point(right, bottom), core::Point(frame.x, bottom));
}

namespace {

// The window's description, where the shell tells its size limits.
ShellWindow with_limits(ShellWindow window, const char* which) {
    // Must run before value_or in the two getters below, which would otherwise report an untold
    // limit as no limit.
    if (!window.limits_unknown_on.empty())
        throw std::runtime_error("GNOME Shell " + window.limits_unknown_on +
                                 " tells its extensions no window's size limits, so velvane cannot "
                                 "read the " + which + " size of a window there (GNOME Shell 50 does)");
    return window;
}

}  // namespace

std::unique_ptr<core::Size> WindowGnome::get_min_size() {
    // A window without a lower limit answers 1 by 1.
    return std::make_unique<core::Size>(with_limits(current(), "smallest").min.value_or(core::Size(1, 1)));
}

std::unique_ptr<core::Size> WindowGnome::get_max_size() {
    constexpr int unlimited = std::numeric_limits<int>::max();
    return std::make_unique<core::Size>(
        with_limits(current(), "largest").max.value_or(core::Size(unlimited, unlimited)));
}

// These getters throw for a window that is gone instead of answering false.
bool WindowGnome::is_minimized() const { return current().minimized; }
bool WindowGnome::is_maximized() const { return current().maximized; }
bool WindowGnome::is_active() const { return current().active; }
bool WindowGnome::is_always_on_top() const { return current().above; }
std::string WindowGnome::get_class_name() const { return current().class_name; }

}  // namespace velvane::gnome
