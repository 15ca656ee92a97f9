// wlr-foreign-toplevel-management's handles, their state, and the requests sent through them.
#include "wayland/management.hpp"

#include <algorithm>
#include <cstring>

namespace velvane::wayland {

namespace {

// Binds the compositor's toplevel manager and keeps a Managed record for each window it announces.
// Events come in through the C listeners: on_toplevel hands a new handle its record as listener
// data, and later events write title, app id and state straight into it. Requests go out through
// request() and activate(), which do nothing once the handle is gone. A closed record stays listed
// until forget_closed() drops it.
constexpr std::uint32_t kNewestVersion = 3;

// NOTE: libwayland calls the listeners from C: an exception (a failed allocation) must not
// unwind through its frames, so they are noexcept and such a failure ends the process at once.

Managed& of(void* data) { return *static_cast<Managed*>(data); }

void on_title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) noexcept {
    of(data).title = title;
    ++of(data).renamed;
}
void on_app_id(void* data, zwlr_foreign_toplevel_handle_v1*, const char* app_id) noexcept {
    of(data).app_id = app_id;
    ++of(data).renamed;
}
void on_output_enter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) noexcept {}
void on_output_leave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) noexcept {}

// The state arrives as an array of 32-bit values, each a state the window is in.
void on_state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) noexcept {
    auto& managed = of(data);
    managed.activated = managed.maximized = managed.minimized = false;
    const std::size_t count = states->size / sizeof(std::uint32_t);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t value;
        std::memcpy(&value, static_cast<const char*>(states->data) + i * sizeof value, sizeof value);
        switch (value) {
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED: managed.activated = true; break;
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED: managed.maximized = true; break;
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED: managed.minimized = true; break;
            default: break;  // fullscreen, and states of later versions: none is read
        }
    }
}
void on_done(void*, zwlr_foreign_toplevel_handle_v1*) noexcept {}
void on_closed(void* data, zwlr_foreign_toplevel_handle_v1*) noexcept {
    of(data).closed = true;
    of(data).handle.reset();
}
void on_parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) noexcept {}

// The order must follow the protocol's event numbers, and the unused events need a function too:
// libwayland aborts on a null entry.
const zwlr_foreign_toplevel_handle_v1_listener handle_listener = {
    on_title, on_app_id, on_output_enter, on_output_leave, on_state, on_done, on_closed, on_parent,
};

void on_toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                 zwlr_foreign_toplevel_handle_v1* handle) noexcept {
    auto managed = std::make_shared<Managed>();
    managed->handle.reset(handle);
    // The listener holds a plain pointer; the record is on the heap, so its address survives the
    // growth of the list.
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handle_listener, managed.get());
    static_cast<Management*>(data)->add(std::move(managed));
}
void on_finished(void* data, zwlr_foreign_toplevel_manager_v1*) noexcept {
    static_cast<Management*>(data)->finish();
}

const zwlr_foreign_toplevel_manager_v1_listener manager_listener = {on_toplevel, on_finished};

}  // namespace

const char* const kManagerInterface = zwlr_foreign_toplevel_manager_v1_interface.name;

struct Management::Manager {
    Proxy<zwlr_foreign_toplevel_manager_v1> proxy;
};

Management::Management(wl_registry* registry, std::uint32_t name, std::uint32_t version,
                       Announcements& announcements)
    : manager_(std::make_unique<Manager>()), announcements_(announcements) {
    // Binding above the offered version is a protocol error: an offer of 2 binds 2, an offer of 4
    // binds 3.
    manager_->proxy.reset(static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, kNewestVersion))));
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_->proxy.get(), &manager_listener, this);
}

// The handles go before the manager that announced them.
Management::~Management() {
    // Others may share these records, so clearing the list alone might leave proxies alive past
    // their manager.
    for (auto& managed : handles_) managed->handle.reset();
}

void request(Managed& managed, Change change) {
    auto* handle = managed.handle.get();
    if (!handle) return;
    switch (change) {
        case Change::minimise: zwlr_foreign_toplevel_handle_v1_set_minimized(handle); break;
        case Change::unminimise: zwlr_foreign_toplevel_handle_v1_unset_minimized(handle); break;
        case Change::maximise: zwlr_foreign_toplevel_handle_v1_set_maximized(handle); break;
        case Change::unmaximise: zwlr_foreign_toplevel_handle_v1_unset_maximized(handle); break;
        case Change::leave_fullscreen:
            if (zwlr_foreign_toplevel_handle_v1_get_version(handle) >= 2)
                zwlr_foreign_toplevel_handle_v1_unset_fullscreen(handle);
            break;
        case Change::close: zwlr_foreign_toplevel_handle_v1_close(handle); break;
    }
}

void activate(Managed& managed, wl_seat* seat) {
    if (managed.handle) zwlr_foreign_toplevel_handle_v1_activate(managed.handle.get(), seat);
}

void Management::forget_closed() {
    // The remaining handles keep their announced order.
    handles_.erase(std::remove_if(handles_.begin(), handles_.end(),
                                  [](const auto& managed) { return managed->closed; }),
                   handles_.end());
}

}  // namespace velvane::wayland
