// Binding the compositor's globals, and keeping the two protocols' views of the windows paired.
#include "wayland/connection.hpp"

#include <algorithm>
#include <stdexcept>

#include "core/exceptions.hpp"
#include "wayland/matching.hpp"

namespace velvane::wayland {
namespace {

// NOTE: libwayland calls the listeners from C: an exception (a failed allocation) must not
// unwind through its frames, so they are noexcept and such a failure ends the process at once.
void on_global(void* data, wl_registry*, std::uint32_t name, const char* interface,
               std::uint32_t version) noexcept {
    static_cast<Connection*>(data)->announce({name, interface, version});
}
void on_global_remove(void* data, wl_registry*, std::uint32_t name) noexcept {
    static_cast<Connection*>(data)->withdraw(name);
}

const wl_registry_listener registry_listener = {on_global, on_global_remove};

void on_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                 std::int32_t, const char*, const char*, std::int32_t) noexcept {}
void on_mode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) noexcept {}
void on_output_done(void*, wl_output*) noexcept {}
void on_scale(void*, wl_output*, std::int32_t) noexcept {}
void on_name(void* data, wl_output*, const char* name) noexcept { static_cast<Output*>(data)->name = name; }
void on_description(void*, wl_output*, const char*) noexcept {}

const wl_output_listener output_listener = {on_geometry, on_mode, on_output_done, on_scale,
                                            on_name, on_description};

// The newest versions velvane reads: wl_output's name, screencopy's buffer_done.
constexpr std::uint32_t kOutputVersion = 4, kScreencopyVersion = 3;

template <class T>
T* bind(wl_registry* registry, const Global& global, const wl_interface& interface) {
    return static_cast<T*>(wl_registry_bind(registry, global.name, &interface, 1));
}

}  // namespace

// Connecting has its own deadline (in Display); binding, listing and the geometry source's
// check share one more.
Connection::Connection(CompositorSocket socket)
    : display_(std::move(socket)), registry_(wl_display_get_registry(display_.get())) {
    auto call = display_.call();
    if (!registry_) display_.throw_lost();
    wl_registry_add_listener(registry_.get(), &registry_listener, this);
    display_.roundtrip();
    bind_globals();
    if (!listing_ && !management_)
        throw std::runtime_error(
            "velvane cannot list the windows of " + display_.describe() +
            ": it offers clients neither ext-foreign-toplevel-list-v1 nor "
            "wlr-foreign-toplevel-management-unstable-v1. Its XWayland windows can be reached "
            "through the X11 backend: set VELVANE_BACKEND=x11 (DISPLAY names XWayland's display)");
    // The windows that exist already are announced in answer to the binding; any announced
    // after this are announced as they map.
    display_.roundtrip();
    announcements_.go_live();
    geometry_ = geometry_source_for(display_);
}

// The windows' handles go with the listing and the management, before the display.
Connection::~Connection() {
    unlisted_.clear();
    listing_.reset();
    management_.reset();
}

const Global* Connection::offered(const char* interface) const {
    auto found = std::find_if(globals_.begin(), globals_.end(),
                              [interface](const Global& g) { return g.interface == interface; });
    return found == globals_.end() ? nullptr : &*found;
}

void Connection::bind_globals() {
    auto* registry = registry_.get();
    if (auto* g = offered(ext_foreign_toplevel_list_v1_interface.name)) {
        listing_ = std::make_unique<Listing>(registry, g->name, announcements_);
        bound_.listing = g->name;
    }
    if (auto* g = offered(kManagerInterface); g) {
        management_ = std::make_unique<Management>(registry, g->name, g->version, announcements_);
        bound_.management = g->name;
    }
    if (auto* g = offered(wl_seat_interface.name)) {
        seat_.reset(bind<wl_seat>(registry, *g, wl_seat_interface));
        bound_.seat = g->name;
    }
    if (auto* g = offered(wl_shm_interface.name)) {
        shm_.reset(bind<wl_shm>(registry, *g, wl_shm_interface));
        bound_.shm = g->name;
    }
    if (auto* g = offered(ext_foreign_toplevel_image_capture_source_manager_v1_interface.name)) {
        capture_sources_.reset(bind<ext_foreign_toplevel_image_capture_source_manager_v1>(
            registry, *g, ext_foreign_toplevel_image_capture_source_manager_v1_interface));
        bound_.capture_sources = g->name;
    }
    if (auto* g = offered(zwlr_screencopy_manager_v1_interface.name)) {
        screencopy_.reset(static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
            registry, g->name, &zwlr_screencopy_manager_v1_interface,
            std::min(g->version, kScreencopyVersion))));
        bound_.screencopy = g->name;
    }
    for (const Global& g : globals_) {
        if (g.interface != wl_output_interface.name) continue;
        auto output = std::make_unique<Output>();
        output->global = g.name;
        output->proxy.reset(static_cast<wl_output*>(wl_registry_bind(
            registry, g.name, &wl_output_interface, std::min(g.version, kOutputVersion))));
        wl_output_add_listener(output->proxy.get(), &output_listener, output.get());
        outputs_.push_back(std::move(output));
    }
    if (auto* g = offered(ext_image_copy_capture_manager_v1_interface.name)) {
        copy_capture_.reset(bind<ext_image_copy_capture_manager_v1>(
            registry, *g, ext_image_copy_capture_manager_v1_interface));
        bound_.copy_capture = g->name;
    }
}

// A withdrawn global is dropped: what needed it is refused from then on, and the windows of a
// withdrawn list are no longer listed as if current.
void Connection::withdraw(std::uint32_t name) noexcept {
    if (name == 0) return;
    if (name == bound_.listing && listing_) listing_->finish();
    if (name == bound_.management && management_) management_->finish();
    if (name == bound_.seat) seat_.reset();
    if (name == bound_.shm) shm_.reset();
    if (name == bound_.capture_sources) capture_sources_.reset();
    if (name == bound_.copy_capture) copy_capture_.reset();
    if (name == bound_.screencopy) screencopy_.reset();
    outputs_.erase(std::remove_if(outputs_.begin(), outputs_.end(),
                                  [name](const auto& output) { return output->global == name; }),
                   outputs_.end());
    globals_.erase(std::remove_if(globals_.begin(), globals_.end(),
                                  [name](const Global& g) { return g.name == name; }),
                   globals_.end());
}

void Connection::check_listing() const {
    const bool listing_stopped = listing_ ? listing_->finished() : management_->finished();
    if (listing_stopped)
        throw std::runtime_error(display_.describe() +
                                 " has stopped listing its windows to velvane; a new finder "
                                 "lists them if it lists them again");
}

// A pair whose titles or app ids have come apart is undone: it may have been made in error,
// and is made again where the pairing leaves no doubt.
void Connection::unpair_disagreeing() {
    if (!listing_) return;
    for (const auto& toplevel : listing_->toplevels()) {
        auto& managed = toplevel->managed;
        if (!managed) continue;
        if (!manages() || managed->title != toplevel->title || managed->app_id != toplevel->app_id) {
            managed->paired = false;
            managed.reset();
        }
    }
}

// Managed handles not yet paired are paired now (see pair_handles in matching.hpp); without
// a listing, each becomes a window of its own.
void Connection::pair_handles() {
    if (!manages()) return;
    std::vector<std::shared_ptr<Managed>> waiting;
    for (const auto& managed : management_->handles())
        if (!managed->paired && !managed->closed) waiting.push_back(managed);
    if (!listing_) {
        for (auto& managed : waiting) {
            auto toplevel = std::make_shared<Toplevel>();
            toplevel->listed = false;
            toplevel->managed = managed;
            managed->paired = true;
            unlisted_.push_back(std::move(toplevel));
        }
        return;
    }
    std::vector<std::shared_ptr<Toplevel>> lonely;
    for (const auto& toplevel : listing_->toplevels())
        if (!toplevel->managed && !toplevel->closed) lonely.push_back(toplevel);
    std::vector<HandleKey> listed_keys, managed_keys;
    for (const auto& toplevel : lonely)
        listed_keys.push_back({toplevel->title, toplevel->app_id, toplevel->announced});
    for (const auto& managed : waiting)
        managed_keys.push_back({managed->title, managed->app_id, managed->announced});
    auto pairs = wayland::pair_handles(listed_keys, managed_keys);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (!pairs[i]) continue;
        lonely[*pairs[i]]->managed = waiting[i];
        waiting[i]->paired = true;
    }
}

std::vector<std::shared_ptr<Toplevel>> Connection::windows() {
    display_.roundtrip();
    check_listing();
    if (listing_) listing_->forget_closed();
    if (management_) management_->forget_closed();
    unlisted_.erase(std::remove_if(unlisted_.begin(), unlisted_.end(),
                                   [](const auto& toplevel) { return toplevel->gone(); }),
                    unlisted_.end());
    unpair_disagreeing();
    pair_handles();
    auto windows = listing_ ? listing_->toplevels() : unlisted_;
    if (geometry_) {
        geometry_->order(windows);
    } else {
        // NOTE: no protocol tells the stacking; the activated window is the one known to be
        // on top.
        std::stable_partition(windows.begin(), windows.end(), [](const auto& toplevel) {
            return toplevel->managed && toplevel->managed->activated;
        });
    }
    return windows;
}

bool Connection::activated_unpaired() const {
    if (!manages()) return false;
    return std::any_of(management_->handles().begin(), management_->handles().end(),
                       [](const auto& managed) {
                           return managed->activated && !managed->paired && !managed->closed;
                       });
}

void Connection::require(const Toplevel& toplevel) {
    display_.roundtrip();
    check_listing();
    if (toplevel.gone())
        throw core::exceptions::WindowDoesNotValidException("Window does not valid");
    unpair_disagreeing();
    if (!toplevel.managed) pair_handles();
}

wl_output* Connection::output_named(const std::string& name) const noexcept {
    for (const auto& output : outputs_)
        if (output->name == name) return output->proxy.get();
    if (outputs_.size() == 1 && outputs_.front()->name.empty()) return outputs_.front()->proxy.get();
    return nullptr;
}

void Connection::refuse(const std::string& operation, const std::string& capability,
                        bool by_release) const {
    const std::string release = by_release && geometry_ ? geometry_->release() : "";
    throw core::exceptions::PermissionDeniedException(
        (release.empty() ? display_.describe() : "the Wayland compositor " + release) +
        " does not give clients " + capability + ", so velvane cannot " +
        operation + " there");
}

}  // namespace velvane::wayland
