// The Wayland window finder: one connection to the compositor, shared with every window it lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/listing_finder.hpp"
#include "wayland/connection.hpp"

namespace velvane::wayland {

class FinderWayland : public core::ListingFinder<std::shared_ptr<Toplevel>> {
public:
    // Speaks Wayland over the compositor's socket; throws std::runtime_error when the
    // compositor does not answer, or lists no windows to clients.
    explicit FinderWayland(CompositorSocket socket);

    std::unique_ptr<std::string> get_os() const override;

    // The generic queries over one round trip instead of one per window; the query by process
    // says so where the compositor tells no processes.
    std::shared_ptr<core::Window> get_window_by_process_id(int process_id) const override;
    std::shared_ptr<core::Window> get_active_window() const override;

protected:
    core::Listing<std::shared_ptr<Toplevel>> listing() const override;

private:
    std::shared_ptr<Connection> connection_;
};

}  // namespace velvane::wayland
