// The windows as ext-foreign-toplevel-list announces them, kept current by its events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wayland-client.h>
#include <wayland/ext-foreign-toplevel-list.h>

#include "wayland/management.hpp"
#include "wayland/matching.hpp"
#include "wayland/proxy.hpp"

namespace velvane::wayland {

using ListedHandle = Proxy<ext_foreign_toplevel_handle_v1>;

// One window. Listed through ext-foreign-toplevel-list where the compositor offers it (its
// title, app id and identifier come from there), else through its managed handle alone.
struct Toplevel {
    bool listed = true;
    std::string title, app_id, identifier;
    std::uint64_t renamed = 0;  // how many title and app id events have come
    bool closed = false;
    Announcement announced;
    ListedHandle handle;               // released once the window closed
    std::shared_ptr<Managed> managed;  // its wlr-foreign-toplevel handle, once paired

    const std::string& current_title() const { return listed ? title : managed->title; }
    const std::string& current_app_id() const { return listed ? app_id : managed->app_id; }
    bool gone() const { return listed ? closed : managed->closed; }
    std::uint64_t current_renamed() const { return listed ? renamed : managed->renamed; }
    // The number of the announcement that made the record: unique on its connection.
    std::uint64_t number() const { return listed ? announced.number : managed->announced.number; }
};

class Listing {
public:
    // `announcements` numbers the windows as they are announced; it outlives the listing.
    Listing(wl_registry* registry, std::uint32_t name, Announcements& announcements);
    ~Listing();
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    // The windows in the order announced; closed ones stay until forget_closed().
    const std::vector<std::shared_ptr<Toplevel>>& toplevels() const noexcept { return toplevels_; }
    void forget_closed();
    // The compositor has stopped the list (or withdrawn its global): no window it lists is
    // kept current any more.
    bool finished() const noexcept { return finished_; }
    void finish() noexcept { finished_ = true; }

    // The list's events, as libwayland calls them.
    static void on_toplevel(void* data, ext_foreign_toplevel_list_v1*,
                            ext_foreign_toplevel_handle_v1* handle) noexcept;
    static void on_finished(void* data, ext_foreign_toplevel_list_v1*) noexcept;

private:
    Proxy<ext_foreign_toplevel_list_v1> list_;
    Announcements& announcements_;
    bool finished_ = false;
    std::vector<std::shared_ptr<Toplevel>> toplevels_;
};

}  // namespace velvane::wayland
