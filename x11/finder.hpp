// The X11 window finder: one connection, shared with every window it lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "core/finder.hpp"
#include "x11/connection.hpp"

namespace velvane::x11 {

class FinderX11 : public core::Finder {
public:
    // Opens the display named by DISPLAY; throws std::runtime_error when it cannot.
    FinderX11();

    std::vector<std::shared_ptr<core::Window>> get_all_windows() const override;
    std::unique_ptr<std::string> get_os() const override;

    // The generic queries, with each batch of per-window requests sent before any is read.
    std::vector<std::string> get_all_titles() const override;
    std::shared_ptr<core::Window> get_window_by_title(std::string title) const override;
    std::shared_ptr<core::Window> get_window_by_process_id(int process_id) const override;
    // The window manager's word, or the input focus's client where none gives it.
    std::shared_ptr<core::Window> get_active_window() const override;

private:
    std::vector<xcb_window_t> list_windows() const;
    std::vector<xcb_window_t> top_level_windows(const xcb_window_t* children,
                                                std::size_t count) const;

    std::shared_ptr<Connection> connection_;
};

}  // namespace velvane::x11
