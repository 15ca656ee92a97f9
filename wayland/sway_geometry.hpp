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
// get_tree reports for every view.
class SwayGeometry : public GeometrySource {
public:
    // `display` is the Wayland connection to the same sway, asked when the IPC fails whether
    // sway itself has gone; none leaves the IPC's own error as it is.
    explicit SwayGeometry(std::unique_ptr<SwayIpc> ipc, const Display* display = nullptr);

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

    // How many windows the source remembers.
    std::size_t remembered() const noexcept { return known_.size(); }

private:
    // What never changes for a view: its process and its container.
    struct Known {
        std::int64_t pid, con_id;
    };

    std::optional<SwayView> view_of(const Toplevel& toplevel);
    // Throws WindowDoesNotValidException naming `operation` when sway has no such view.
    SwayView required_view(const Toplevel& toplevel, const char* operation);
    // What sway says of the window, asking it for every window at once when not yet known.
    const Known* known(const Toplevel& toplevel);
    void remember(const std::vector<SwayView>& views);
    // The IPC's answer to `ask`; its failure, when sway has gone, told as the Wayland
    // connection's loss, as every call after it tells it.
    template <class Ask>
    decltype(auto) through_ipc(Ask&& ask);

    std::unique_ptr<SwayIpc> ipc_;
    const Display* display_;
    // By foreign-toplevel identifier; made anew from each get_tree, so windows that have gone
    // are forgotten.
    std::map<std::string, Known> known_;
};

}  // namespace velvane::wayland
