// The screenshot's type by name alone, for the headers that only pass one along (the Window
// interface and the backends' declarations). The name is the same in every file whatever the
// screenshot is, so the code that never makes or reads one is compiled once for the module and
// the plain build alike; core/screenshot.hpp defines the type, and only the files that make,
// pass on or bind a screenshot include it.
#pragma once

namespace velvane::core {

class Screenshot;

}  // namespace velvane::core
