// The abstract top-level window every backend implements; value queries hand back new objects.
#pragma once

#include <memory>
#include <string>

#include "core/geometry.hpp"
#include "core/screenshot_type.hpp"

namespace velvane::core {

class Window {
public:
    // Virtual, so that deleting a backend's window through a Window pointer also runs the
    // backend's destructor.
    virtual ~Window() = default;

    virtual std::unique_ptr<QuadPoints> get_points() = 0;
    virtual std::unique_ptr<std::string> get_title() const = 0;
    virtual std::unique_ptr<Size> get_size() const = 0;
    virtual std::unique_ptr<int> get_process_id() const = 0;
    virtual std::unique_ptr<bool> is_valid() const = 0;
    virtual Screenshot get_screenshot() = 0;
    virtual std::unique_ptr<Size> get_max_size() = 0;
    virtual std::unique_ptr<Size> get_min_size() = 0;
    virtual void set_minimize(bool is_minimize) = 0;
    virtual void set_fullscreen(bool is_maximize) = 0;
    virtual void resize(Size size) = 0;
    virtual void move(Point point) = 0;
    virtual void close() = 0;
    virtual void to_foreground() = 0;
    virtual void to_background() = 0;

    // velvane's own additions, after the operations above so that their slots keep their
    // order. Each raises WindowDoesNotValidException for a window that is gone; a desktop that
    // cannot tell or do it raises PermissionDeniedException naming the desktop (the defaults
    // here, for a backend that serves none of them).
    virtual bool is_minimized() const;
    virtual bool is_maximized() const;
    // Whether the window has the keyboard focus.
    virtual bool is_active() const;
    // The window's class or application id ("" where it has none).
    virtual std::string get_class_name() const;
    virtual void set_always_on_top(bool on_top);
    virtual bool is_always_on_top() const;
};

}  // namespace velvane::core
