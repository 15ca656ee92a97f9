// wlr-foreign-toplevel-management: each window's state and the requests that change it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wayland-client.h>
#include <wayland/wlr-foreign-toplevel-management.h>

#include "wayland/matching.hpp"
#include "wayland/proxy.hpp"

namespace velvane::wayland {

// What the compositor offers to manage one window.
struct Managed {
    std::string title, app_id;
    // How many title and app id events have come: a pairing made by title is checked by it.
    std::uint64_t renamed = 0;
    // The states the compositor last said the window is in (its state event's whole set).
    bool activated = false, maximized = false, minimized = false;
    bool closed = false;
    bool paired = false;  // with a listed Toplevel
    Announcement announced;
    Proxy<zwlr_foreign_toplevel_handle_v1> handle;
};

// The global's interface name, and the protocol's as refusals name it.
extern const char* const kManagerInterface;
inline constexpr const char* kManagementProtocol = "wlr-foreign-toplevel-management-unstable-v1";

class Management {
public:
    // `announcements` numbers the windows as they are announced; it outlives the management.
    Management(wl_registry* registry, std::uint32_t name, std::uint32_t version,
               Announcements& announcements);
    ~Management();
    Management(const Management&) = delete;
    Management& operator=(const Management&) = delete;

    // The handles in the order announced; closed ones stay until forget_closed().
    const std::vector<std::shared_ptr<Managed>>& handles() const noexcept { return handles_; }
    void forget_closed();
    // The compositor has stopped managing windows for velvane (or withdrawn its global).
    bool finished() const noexcept { return finished_; }
    void finish() noexcept { finished_ = true; }

    // Handles what the manager announces, as libwayland calls it.
    void add(std::shared_ptr<Managed> managed) {
        managed->announced = announcements_.announce(Side::managed);
        handles_.push_back(std::move(managed));
    }

private:
    struct Manager;
    std::unique_ptr<Manager> manager_;
    std::vector<std::shared_ptr<Managed>> handles_;
    Announcements& announcements_;
    bool finished_ = false;
};

// leave_fullscreen goes to compositors of version 2 and later alone, which know the state.
enum class Change { minimise, unminimise, maximise, unmaximise, leave_fullscreen, close };

// Sends the request to the compositor; nothing is waited for.
void request(Managed& managed, Change change);
void activate(Managed& managed, wl_seat* seat);

}  // namespace velvane::wayland
