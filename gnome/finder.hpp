// The GNOME Shell window finder: one channel to velvane's extension, shared with every window it lists.
#pragma once

#include <memory>
#include <string>

#include "core/listing_finder.hpp"
#include "gnome/listing.hpp"
#include "gnome/shell.hpp"

namespace velvane::gnome {

// Every query is one listing from the extension instead of one call per window.
class FinderGnome : public core::ListingFinder<ShellWindow> {
public:
    // Reaches GNOME Shell over the session bus; throws std::runtime_error when there is none, or
    // when velvane's extension is missing, disabled or of another version.
    FinderGnome();
    explicit FinderGnome(std::shared_ptr<const Shell> shell);

    std::unique_ptr<std::string> get_os() const override;
    std::shared_ptr<core::Window> get_active_window() const override;

protected:
    core::Listing<ShellWindow> listing() const override;

private:
    std::shared_ptr<const Shell> shell_;
};

}  // namespace velvane::gnome
