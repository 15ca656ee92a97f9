// One window of KWin, named by its internalId: the KWin implementation of velvane's Window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/window.hpp"
#include "kwin/channel.hpp"
#include "kwin/description.hpp"

namespace velvane::kwin {

class WindowKWin : public core::Window {
public:
    WindowKWin(std::shared_ptr<Channel> channel, std::string id);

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
    // One script round on this window: `task` with the window's id added. The validity gate:
    // a window KWin no longer has raises WindowDoesNotValidException.
    Description act(nlohmann::json task) const;
    // The same round's whole answer: the description and whether KWin kept the window as it
    // was ("kept").
    nlohmann::json round(nlohmann::json task) const;
    // KWin's own answer for this window (getWindowInfo), one D-Bus call instead of a script
    // round: the title, pid and frame, no size limits; empty when KWin no longer has it.
    std::optional<Description> look_up() const;
    // The same, with the validity gate.
    Description info() const;
    // The states and class from the same call, with the validity gate.
    WindowState state() const;

    std::shared_ptr<Channel> channel_;
    std::string id_;
};

}  // namespace velvane::kwin
