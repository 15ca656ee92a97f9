// Size construction, which is where the positive-sides invariant is enforced.
#include "core/exceptions.hpp"
#include "core/geometry.hpp"

namespace velvane::core {

Size::Size(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0) throw exceptions::InvalidSizeException(width, height);
}

bool Size::operator==(const Size& other) const {
    return width_ == other.width_ && height_ == other.height_;
}

bool Size::operator!=(const Size& other) const { return !(*this == other); }

}  // namespace velvane::core
