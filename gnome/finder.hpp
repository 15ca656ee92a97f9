// The GNOME Shell window finder: one channel to velvane's extension, shared with every window it lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/finder.hpp"
#include "core/listing.hpp"
#include "gnome/listing.hpp"
#include "gnome/shell.hpp"

namespace velvane::gnome {

class FinderGnome : public core::Finder {
public:
    // Reaches GNOME Shell over the session bus; throws std::runtime_error when there is none, or
    // when velvane's extension is missing, disabled or of another version.
    FinderGnome();
    explicit FinderGnome(std::shared_ptr<const Shell> shell);

    std::vector<std::shared_ptr<core::Window>> get_all_windows() const override;
    std::unique_ptr<std::string> get_os() const override;

    // The generic queries over one listing instead of one call per window.
    std::vector<std::string> get_all_titles() const override;
    std::shared_ptr<core::Window> get_window_by_title(std::string title) const override;
    std::shared_ptr<core::Window> get_window_by_process_id(int process_id) const override;
    std::shared_ptr<core::Window> get_active_window() const override;

private:
    core::Listing<ShellWindow> listing() const;

    std::shared_ptr<const Shell> shell_;
};

}  // namespace velvane::gnome
