// The Win32 finder: lists the visible top-level windows and names the platform.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/finder.hpp"

namespace velvane::windows {

class FinderWindows : public core::Finder {
public:
    std::vector<std::shared_ptr<core::Window>> get_all_windows() const override;
    std::unique_ptr<std::string> get_os() const override;
    // The foreground window, when the listing has it: one question and one enumeration.
    std::shared_ptr<core::Window> get_active_window() const override;
};

}  // namespace velvane::windows
