// One window of GNOME Shell, reached through velvane's extension: the GNOME implementation of Window.
#pragma once

#include <cstdint>
#include <memory>

#include "core/window.hpp"
#include "gnome/listing.hpp"
#include "gnome/shell.hpp"

namespace velvane::gnome {

class WindowGnome : public core::Window {
public:
    WindowGnome(std::shared_ptr<const Shell> shell, std::uint64_t id);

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
    // The shell's description now; WindowDoesNotValidException once the window is gone.
    ShellWindow current() const;
    // Polls the shell until `landed` holds for the frame or the frame left `before`, one
    // second at most: a Wayland client takes a new size or place only once it acknowledges it.
    void wait_frame(const Frame& before, bool (*landed)(const Frame&, const Frame&), const Frame& target) const;

    std::shared_ptr<const Shell> shell_;
    std::uint64_t id_;
};

}  // namespace velvane::gnome
