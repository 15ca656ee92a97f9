// WindowKWin actions: each one script round that checks the window and asks KWin to act.
#include "core/exceptions.hpp"
#include "kwin/window.hpp"

namespace velvane::kwin {

// NOTE: KWin carries out a resize or a change of maximisation once the client has acknowledged
// it, after the round has answered; a move of the frame is immediate.

void WindowKWin::set_minimize(bool is_minimize) { act({{"op", "minimize"}, {"on", is_minimize}}); }

// Restoring also ends a fullscreen state the program or the user put the window in (a video, a
// presentation): the script leaves fullscreen before it unmaximises.
void WindowKWin::set_fullscreen(bool is_maximize) {
    act({{"op", "maximize"}, {"on", is_maximize}});
}

void WindowKWin::resize(core::Size size) {
    act({{"op", "resize"}, {"width", size.get_width()}, {"height", size.get_height()}});
}

void WindowKWin::move(core::Point point) {
    act({{"op", "move"}, {"x", point.get_x()}, {"y", point.get_y()}});
}

void WindowKWin::close() { act({{"op", "close"}}); }

void WindowKWin::to_foreground() { act({{"op", "activate"}}); }

void WindowKWin::to_background() { act({{"op", "lower"}}); }

void WindowKWin::set_always_on_top(bool on_top) {
    auto answer = round({{"op", "keep_above"}, {"on", on_top}});
    describe(answer["window"]);  // a malformed answer is an error, as in every action
    if (!answer.value("kept", false)) return;
    throw core::exceptions::PermissionDeniedException(
        std::string("KWin did not let velvane ") +
        (on_top ? "keep the window above" : "stop keeping the window above") +
        " the others: a window rule of KWin's forces its keep-above state (System Settings, "
        "Window Rules)");
}

}  // namespace velvane::kwin
