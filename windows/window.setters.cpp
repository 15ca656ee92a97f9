// WindowWindows: the constructor and the actions, each a request the window manager may ignore.
#include "windows/window.hpp"

#include "core/exceptions.hpp"

namespace velvane::windows {

WindowWindows::WindowWindows(const std::shared_ptr<HWND>& handle) : handle_(handle) {}

WindowWindows::~WindowWindows() = default;

void WindowWindows::require_valid() const {
    if (!*is_valid()) throw core::exceptions::WindowDoesNotValidException("Window does not valid");
}

void WindowWindows::set_minimize(bool is_minimize) {
    require_valid();
    ShowWindow(hwnd(), is_minimize ? SW_MINIMIZE : SW_RESTORE);
}

void WindowWindows::set_fullscreen(bool is_maximize) {
    require_valid();
    ShowWindow(hwnd(), is_maximize ? SW_MAXIMIZE : SW_RESTORE);
}

void WindowWindows::resize(core::Size size) {
    require_valid();
    SetWindowPos(hwnd(), nullptr, 0, 0, size.get_width(), size.get_height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowWindows::move(core::Point point) {
    require_valid();
    SetWindowPos(hwnd(), nullptr, point.get_x(), point.get_y(), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowWindows::close() {
    require_valid();
    PostMessageA(hwnd(), WM_CLOSE, 0, 0);
}

// NOTE: Windows may refuse to hand the foreground to another process; the requests are
// made as they are, with no workaround for the foreground lock.
void WindowWindows::to_foreground() {
    require_valid();
    SetForegroundWindow(hwnd());
    SetActiveWindow(hwnd());
    SetWindowPos(hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
}

void WindowWindows::to_background() {
    require_valid();
    SetWindowPos(hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

// A topmost window stays above every window that is not, whichever is active.
void WindowWindows::set_always_on_top(bool on_top) {
    require_valid();
    SetWindowPos(hwnd(), on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace velvane::windows
