// The Wayland window finder: one connection to the compositor, shared with every window it lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/finder.hpp"
#include "core/listing.hpp"
#include "wayland/connection.hpp"

namespace velvane::wayland {

class FinderWayland : public core::Finder {
public:
    // Speaks Wayland over the compositor's socket; throws std::runtime_error when the
    // compositor does not answer, or lists no windows to clients.
    explicit FinderWayland(CompositorSocket socket);

    std::vector<std::shared_ptr<core::Window>> get_all_windows() const override;
    std::unique_ptr<std::string> get_os() const override;

    // The generic queries over one round trip instead of one per window.
    std::vector<std::string> get_all_titles() const override;
    std::shared_ptr<core::Window> get_window_by_title(std::string title) const override;
    std::shared_ptr<core::Window> get_window_by_process_id(int process_id) const override;
    std::shared_ptr<core::Window> get_active_window() const override;

private:
    core::Listing<std::shared_ptr<Toplevel>> listing() const;

    std::shared_ptr<Connection> connection_;
};

}  // namespace velvane::wayland
