// The additions' answers for a backend that serves none of them: a refusal that says so.
#include "core/window.hpp"

#include "core/exceptions.hpp"

namespace velvane::core {
namespace {

[[noreturn]] void refuse(const char* what) {
    throw exceptions::PermissionDeniedException(std::string("this desktop does not let velvane ") +
                                                what);
}

}  // namespace

bool Window::is_minimized() const { refuse("tell whether a window is minimised"); }
bool Window::is_maximized() const { refuse("tell whether a window is maximised"); }
bool Window::is_active() const { refuse("tell whether a window has the keyboard focus"); }
std::string Window::get_class_name() const { refuse("tell a window's class"); }
void Window::set_always_on_top(bool) { refuse("keep a window above the others"); }
bool Window::is_always_on_top() const { refuse("tell whether a window is kept above the others"); }

}  // namespace velvane::core
