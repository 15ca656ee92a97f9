// ext-foreign-toplevel-list: each announced window becomes a Toplevel that its events update.
#include "wayland/toplevels.hpp"

#include <algorithm>

namespace velvane::wayland {
namespace {

Toplevel& of(void* data) { return *static_cast<Toplevel*>(data); }

void on_closed(void* data, ext_foreign_toplevel_handle_v1*) noexcept {
    of(data).closed = true;
    of(data).handle.reset();
}
void on_done(void*, ext_foreign_toplevel_handle_v1*) noexcept {}
void on_title(void* data, ext_foreign_toplevel_handle_v1*, const char* title) noexcept {
    of(data).title = title;
    ++of(data).renamed;
}
void on_app_id(void* data, ext_foreign_toplevel_handle_v1*, const char* app_id) noexcept {
    of(data).app_id = app_id;
    ++of(data).renamed;
}
void on_identifier(void* data, ext_foreign_toplevel_handle_v1*, const char* identifier) noexcept {
    of(data).identifier = identifier;
}

const ext_foreign_toplevel_handle_v1_listener handle_listener = {
    on_closed, on_done, on_title, on_app_id, on_identifier,
};

const ext_foreign_toplevel_list_v1_listener list_listener = {
    &Listing::on_toplevel, &Listing::on_finished,
};

}  // namespace

Listing::Listing(wl_registry* registry, std::uint32_t name, Announcements& announcements)
    : list_(static_cast<ext_foreign_toplevel_list_v1*>(
          wl_registry_bind(registry, name, &ext_foreign_toplevel_list_v1_interface, 1))),
      announcements_(announcements) {
    ext_foreign_toplevel_list_v1_add_listener(list_.get(), &list_listener, this);
}

// The handles go before the list that announced them.
Listing::~Listing() {
    for (auto& toplevel : toplevels_) toplevel->handle.reset();
}

// NOTE: libwayland calls these from C: an exception (a failed allocation) must not unwind
// through its frames, so they are noexcept and such a failure ends the process at once.
void Listing::on_toplevel(void* data, ext_foreign_toplevel_list_v1*,
                          ext_foreign_toplevel_handle_v1* handle) noexcept {
    auto& listing = *static_cast<Listing*>(data);
    auto toplevel = std::make_shared<Toplevel>();
    toplevel->handle.reset(handle);
    toplevel->announced = listing.announcements_.announce(Side::listed);
    ext_foreign_toplevel_handle_v1_add_listener(handle, &handle_listener, toplevel.get());
    listing.toplevels_.push_back(std::move(toplevel));
}

void Listing::on_finished(void* data, ext_foreign_toplevel_list_v1*) noexcept {
    static_cast<Listing*>(data)->finish();
}

void Listing::forget_closed() {
    toplevels_.erase(std::remove_if(toplevels_.begin(), toplevels_.end(),
                                    [](const auto& toplevel) { return toplevel->closed; }),
                     toplevels_.end());
}

}  // namespace velvane::wayland
