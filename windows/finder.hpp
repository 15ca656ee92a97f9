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
};

}  // namespace velvane::windows
