// One top-level X window: the X11 implementation of velvane's Window.
#pragma once

#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "core/window.hpp"
#include "x11/connection.hpp"
#include "x11/frame.hpp"
#include "x11/hints.hpp"
#include "x11/rect.hpp"

namespace velvane::x11 {

class WindowX11 : public core::Window {
public:
    // `known` is where the finder's listing last saw the window's frame, if it did.
    WindowX11(std::shared_ptr<Connection> connection, xcb_window_t window, KnownFrame known = {});

    std::unique_ptr<core::QuadPoints> get_points() override;
    std::unique_ptr<std::string> get_title() const override;
    std::unique_ptr<core::Size> get_size() const override;
    std::unique_ptr<int> get_process_id() const override;
    std::unique_ptr<bool> is_valid() const override;
    core::Screenshot get_screenshot() override;
    std::unique_ptr<core::Size> get_max_size() override;
    std::unique_ptr<core::Size> get_min_size() override;
    void set_minimize(bool is_minimize) override;
    void set_fullscreen(bool is_maximize) override;
    void resize(core::Size size) override;
    void move(core::Point point) override;
    void close() override;
    void to_foreground() override;
    void to_background() override;
    bool is_minimized() const override;
    bool is_maximized() const override;
    bool is_active() const override;
    std::string get_class_name() const override;
    void set_always_on_top(bool on_top) override;
    bool is_always_on_top() const override;

private:
    // The frame-inclusive rectangle, in one round trip once the frame is known.
    Rect outer_rect() const;
    // WM_NORMAL_HINTS' sizes grown by the decoration, Win32's defaults where none is given.
    SizeLimits outer_limits();

    std::shared_ptr<Connection> connection_;
    xcb_window_t window_;
    mutable FrameCache frames_;
};

// Asks the window manager to iconify the window; sends and flushes, raises nothing.
void ask_iconic(const Connection& connection, xcb_window_t window) noexcept;

}  // namespace velvane::x11
