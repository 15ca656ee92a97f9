// The one place that picks a compositor's geometry source.
#include "wayland/geometry_source.hpp"

#include "wayland/sway_geometry.hpp"

namespace velvane::wayland {

// sway, through its IPC socket, when SWAYSOCK names one that answers; no other compositor has
// one yet: there every window's pid is 0 and its geometry is refused.
std::unique_ptr<GeometrySource> geometry_source_for(const Display& display) {
    return SwayGeometry::from_environment(display);
}

}  // namespace velvane::wayland
