// One toplevel window of a Wayland compositor: the Wayland implementation of velvane's Window.
#pragma once

#include <memory>
#include <string>

#include "core/window.hpp"
#include "wayland/connection.hpp"
#include "wayland/toplevels.hpp"

namespace velvane::wayland {

class WindowWayland : public core::Window {
public:
    WindowWayland(std::shared_ptr<Connection> connection, std::shared_ptr<Toplevel> toplevel);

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
    // The frame-inclusive placement from the compositor's geometry source; raises
    // PermissionDeniedException naming `operation` where there is none.
    Placement placement(const char* operation) const;
    // The window's wlr-foreign-toplevel handle; raises PermissionDeniedException naming
    // `operation` where the compositor offers none.
    Managed& managed(const char* operation) const;
    // The window's state after a round trip; raises WindowDoesNotValidException when it has
    // closed, and PermissionDeniedException naming `operation` when nothing tells it.
    Facts facts(const char* operation) const;

    std::shared_ptr<Connection> connection_;
    std::shared_ptr<Toplevel> toplevel_;
};

}  // namespace velvane::wayland
