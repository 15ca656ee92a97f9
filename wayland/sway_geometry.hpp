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
    explicit SwayGeometry(std::unique_ptr<SwayIpc> ipc);

    // The source for the sway that SWAYSOCK names, when it answers there; else none.
    static std::unique_ptr<SwayGeometry> from_environment();

    std::optional<Placement> placement(const Toplevel& toplevel) override;
    int process_id(const Toplevel& toplevel) override;
    void move(const Toplevel& toplevel, core::Point corner) override;
    void resize(const Toplevel& toplevel, core::Size size) override;
    bool focus(const Toplevel& toplevel) override;
    bool kill(const Toplevel& toplevel) override;
    void order(std::vector<std::shared_ptr<Toplevel>>& toplevels) override;

private:
    std::optional<SwayView> view_of(const Toplevel& toplevel);
    // Throws WindowDoesNotValidException naming `operation` when sway has no such view.
    SwayView required_view(const Toplevel& toplevel, const char* operation);

    std::unique_ptr<SwayIpc> ipc_;
    // A window's process never changes: asked once per identifier, for every window at once.
    std::map<std::string, std::int64_t> pids_;
};

}  // namespace velvane::wayland
