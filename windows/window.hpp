// One top-level Win32 window behind the core Window interface; every call asks the system afresh.
#pragma once

#include <memory>
#include <string>

#include "core/window.hpp"
#include "windows/win32.hpp"

namespace velvane::windows {

class WindowWindows : public core::Window {
public:
    // The handle is borrowed: releasing the holder never touches the window.
    explicit WindowWindows(const std::shared_ptr<HWND>& handle);
    ~WindowWindows() override;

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
    HWND hwnd() const { return *handle_; }
    // The validity gate of the queries: throws unless the handle still names a window.
    void require_window() const;
    // The validity gate of the actions, through the object's own is_valid.
    void require_valid() const;
    RECT window_rect() const;
    MINMAXINFO min_max_info() const;

    std::shared_ptr<HWND> handle_;
};

}  // namespace velvane::windows
