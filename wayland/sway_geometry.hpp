// sway as a geometry source: pids, frames, focus order and placement through its IPC.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wayland/geometry_source.hpp"
#include "wayland/sway_ipc.hpp"

namespace velvane::wayland {

// Pairs each window with sway's view through the ext-foreign-toplevel identifier, which sway's
// get_tree reports for every view from 1.11 on. An older sway's tree names none: there a
// window is paired with the one view that carries its title and app id (see
// only_view_named), checked by a round trip after get_tree that shows the window kept them
// all along, and the pair is kept for as long as sway has the view.
class SwayGeometry : public GeometrySource {
public:
    // `display` is the Wayland connection to the same sway, asked when the IPC fails whether
    // sway itself has gone; none leaves the IPC's own error as it is.
    explicit SwayGeometry(std::unique_ptr<SwayIpc> ipc, const Display* display = nullptr,
                          std::string version = "");

    // The source for the sway that SWAYSOCK names, when it answers there and is the
    // compositor at the other end of `display`; else none.
    static std::unique_ptr<SwayGeometry> from_environment(const Display& display);

    std::optional<Placement> placement(const Toplevel& toplevel) override;
    int process_id(const Toplevel& toplevel) override;
    void move(const Toplevel& toplevel, core::Point corner) override;
    void resize(const Toplevel& toplevel, core::Size size) override;
    bool focus(const Toplevel& toplevel) override;
    bool kill(const Toplevel& toplevel) override;
    void order(std::vector<std::shared_ptr<Toplevel>>& toplevels) override;
    std::optional<Facts> facts(const Toplevel& toplevel) override;
    std::optional<std::string> focused() override;
    bool leave_fullscreen(const Toplevel& toplevel) override;
    std::optional<Exposure> exposure(const Toplevel& toplevel) override;
    std::string release() const override { return version_.empty() ? "" : "sway " + version_; }

    // How many windows the source remembers.
    std::size_t remembered() const noexcept { return known_.size(); }

private:
    // What never changes for a view: its process and its container.
    struct Known {
        std::int64_t pid, con_id;
    };

    // One get_tree: the views in focus order, and for each window the index of its view.
    struct Resolved {
        std::vector<SwayView> views;
        std::vector<std::optional<std::size_t>> of;
    };
    Resolved resolve(const std::vector<const Toplevel*>& toplevels);
    std::optional<std::size_t> pair_by_name(const Toplevel& toplevel,
                                            const std::vector<SwayView>& views) const;
    // The window's view. With an `operation`, a window that cannot be told from another by its
    // title and app id raises PermissionDeniedException naming it.
    std::optional<SwayView> view_of(const Toplevel& toplevel, const char* operation = nullptr);
    // Throws WindowDoesNotValidException naming `operation` when sway has no such view.
    SwayView required_view(const Toplevel& toplevel, const char* operation);
    // What sway says of the window, asking it for every window at once when not yet known.
    const Known* known(const Toplevel& toplevel);
    // Keeps the views that have identifiers, and the pairs whose views sway still has.
    void remember(const std::vector<SwayView>& views);
    // The IPC's answer to `ask`; its failure, when sway has gone, told as the Wayland
    // connection's loss, as every call after it tells it.
    template <class Ask>
    decltype(auto) through_ipc(Ask&& ask);

    std::unique_ptr<SwayIpc> ipc_;
    const Display* display_;
    std::string version_;
    // By key_of(window); made anew from each get_tree, so windows that have gone are forgotten.
    std::map<std::string, Known> known_;
};

}  // namespace velvane::wayland
