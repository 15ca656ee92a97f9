// The one place that picks a compositor's geometry source.
#include "wayland/geometry_source.hpp"

namespace velvane::wayland {

// No compositor has one yet: every window's pid is 0 and its geometry is refused.
std::unique_ptr<GeometrySource> geometry_source_for(const Display&) { return nullptr; }

}  // namespace velvane::wayland
