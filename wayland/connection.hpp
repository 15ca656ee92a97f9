// One connection to the compositor: its globals, the windows it announces, shared by a finder and its windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wayland-client.h>
#include <wayland/ext-image-capture-source.h>
#include <wayland/ext-image-copy-capture.h>

#include "wayland/display.hpp"
#include "wayland/geometry_source.hpp"
#include "wayland/management.hpp"
#include "wayland/matching.hpp"
#include "wayland/proxy.hpp"
#include "wayland/toplevels.hpp"

namespace velvane::wayland {

// An output, bound for its name (wl_output 4 gives one).
struct Output {
    std::uint32_t global;
    Proxy<wl_output> proxy;
    std::string name;
};

// A global the compositor offers, as its registry announced it.
struct Global {
    std::uint32_t name;
    std::string interface;
    std::uint32_t version;
};

class Connection {
public:
    // Speaks Wayland over `socket`, binds what the compositor offers and reads its windows; throws
    // std::runtime_error when it cannot be reached, does not answer, or lists no windows to
    // clients (the message names it and what is missing).
    explicit Connection(CompositorSocket socket);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const Display& display() const noexcept { return display_; }

    // The windows as they are now (one round trip): top-most first where the geometry
    // source knows the order, else the activated window first and the others in the order
    // the compositor announced them. Throws std::runtime_error when the compositor has
    // stopped listing windows.
    std::vector<std::shared_ptr<Toplevel>> windows();
    // One round trip; throws WindowDoesNotValidException when the window has closed.
    void require(const Toplevel& toplevel);
    // Whether a handle the compositor says is activated is paired with no listed window
    // (after windows(): see pair_handles).
    bool activated_unpaired() const;
    // Whether the compositor offers wlr-foreign-toplevel-management (still).
    bool manages() const noexcept { return management_ && !management_->finished(); }

    GeometrySource* geometry() const noexcept { return geometry_.get(); }
    wl_seat* seat() const noexcept { return seat_.get(); }
    wl_shm* shm() const noexcept { return shm_.get(); }
    ext_foreign_toplevel_image_capture_source_manager_v1* capture_sources() const noexcept {
        return capture_sources_.get();
    }
    ext_image_copy_capture_manager_v1* copy_capture() const noexcept { return copy_capture_.get(); }
    zwlr_screencopy_manager_v1* screencopy() const noexcept { return screencopy_.get(); }
    // The output of that name; the only one where the compositor names none; else none.
    wl_output* output_named(const std::string& name) const noexcept;

    // Raises PermissionDeniedException: the compositor does not give clients `capability`,
    // which `operation` needs. `by_release`: what is lacking is the release's, so the message
    // names the compositor's version where it can be told.
    [[noreturn]] void refuse(const std::string& operation, const std::string& capability,
                             bool by_release = false) const;

    // Registry events, as libwayland calls them.
    void announce(Global global) { globals_.push_back(std::move(global)); }
    void withdraw(std::uint32_t name) noexcept;

private:
    const Global* offered(const char* interface) const;
    void bind_globals();
    void check_listing() const;
    void unpair_disagreeing();
    void pair_handles();

    // Declared first, so that it disconnects after every object below is released.
    Display display_;
    Proxy<wl_registry> registry_;
    std::vector<Global> globals_;
    // The registry names of what is bound, to tell when the compositor withdraws it.
    struct Bound {
        std::uint32_t listing = 0, management = 0, seat = 0, shm = 0, capture_sources = 0,
                      copy_capture = 0, screencopy = 0;
    } bound_;
    Announcements announcements_;
    std::unique_ptr<Listing> listing_;
    std::unique_ptr<Management> management_;
    // The windows of a compositor without ext-foreign-toplevel-list, one per managed handle.
    std::vector<std::shared_ptr<Toplevel>> unlisted_;
    Proxy<wl_seat> seat_;
    Proxy<wl_shm> shm_;
    Proxy<ext_foreign_toplevel_image_capture_source_manager_v1>
        capture_sources_;
    Proxy<ext_image_copy_capture_manager_v1> copy_capture_;
    Proxy<zwlr_screencopy_manager_v1> screencopy_;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::unique_ptr<GeometrySource> geometry_;
};

}  // namespace velvane::wayland
