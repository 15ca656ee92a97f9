// The abstract window finder: two platform primitives and three queries built on them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/window.hpp"

namespace velvane::core {

class Finder {
public:
    virtual ~Finder() = default;

    virtual std::vector<std::shared_ptr<Window>> get_all_windows() const = 0;
    virtual std::unique_ptr<std::string> get_os() const = 0;

    // Generic queries over one fresh listing; a backend may replace them with faster ones
    // that answer the same.
    virtual std::vector<std::string> get_all_titles() const;
    virtual std::shared_ptr<Window> get_window_by_title(std::string title) const;
    virtual std::shared_ptr<Window> get_window_by_process_id(int process_id) const;

    // velvane's own addition: the window that has the keyboard focus (generically, the first
    // window of a listing that says it is active); WindowDoesNotFoundException when none has.
    virtual std::shared_ptr<Window> get_active_window() const;
};

}  // namespace velvane::core
