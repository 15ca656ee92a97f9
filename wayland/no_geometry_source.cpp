// The geometry source of a build without sway's channel: no compositor tells more than the
// protocols, so every window's pid is 0 and its geometry is refused, as on labwc.
#include "wayland/geometry_source.hpp"

namespace velvane::wayland {

std::unique_ptr<GeometrySource> geometry_source_for(const Display&) { return nullptr; }

}  // namespace velvane::wayland
