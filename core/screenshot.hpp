// The one switch for the screenshot's type: a numpy array in the Python module, a plain
// owned RGB image in a build without Python (the C++ tests, benchmarks, the Windows build).
// Every target that includes this names VELVANE_PYTHON through velvane_core, so the Window
// interface has one layout in every file of a program. Only the files that make or read a
// screenshot include this; the rest name the type through core/screenshot_type.hpp.
#pragma once

#include <cstddef>

#include "core/screenshot_type.hpp"

#if VELVANE_PYTHON
#include <type_traits>

#include <pybind11/numpy.h>
#else
#include <memory>
#endif

namespace velvane::core {

#if VELVANE_PYTHON

// A fresh C-contiguous (height, width, 3) uint8 array that numpy allocates and owns.
static_assert(std::is_same<Screenshot,
                           pybind11::array_t<unsigned char, pybind11::array::forcecast>>::value,
              "core/screenshot_type.hpp names another array type than numpy's default one");

inline Screenshot new_screenshot(std::size_t height, std::size_t width) {
    return Screenshot({static_cast<pybind11::ssize_t>(height),
                       static_cast<pybind11::ssize_t>(width), pybind11::ssize_t{3}});
}

#else

// A (height, width, 3) image of bytes, rows top-down without gaps; the accessors are the
// numpy array's, so code and tests read the same over either type.
class RgbImage {
public:
    RgbImage(std::size_t height, std::size_t width)
        : height_(height), width_(width), bytes_(new unsigned char[height * width * 3]()) {}

    const unsigned char* data() const { return bytes_.get(); }
    unsigned char* mutable_data() { return bytes_.get(); }
    std::ptrdiff_t ndim() const { return 3; }
    std::ptrdiff_t shape(std::size_t axis) const {
        const std::size_t sides[] = {height_, width_, 3};
        return static_cast<std::ptrdiff_t>(sides[axis]);
    }
    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(height_ * width_ * 3); }
    const unsigned char& at(std::size_t row, std::size_t column, std::size_t channel) const {
        return bytes_[(row * width_ + column) * 3 + channel];
    }

private:
    std::size_t height_, width_;
    // Shared, as a numpy array is: a copy of the image names the same pixels.
    std::shared_ptr<unsigned char[]> bytes_;
};

inline Screenshot new_screenshot(std::size_t height, std::size_t width) {
    return Screenshot(height, width);
}

#endif

}  // namespace velvane::core
