// The one switch for the screenshot's type: numpy's array in the Python module, a plain owned
// RGB image in a build without Python (the C++ tests, benchmarks, the Windows build). Only the
// files that make, pass on or bind a screenshot include this, and each of them is compiled once
// per type: the flavour libraries of CMakeLists.txt define VELVANE_PYTHON for them, and a
// program links one flavour. The rest name the type through core/screenshot_type.hpp.
#pragma once

#include <cstddef>

#include "core/screenshot_type.hpp"

#if !defined(VELVANE_PYTHON)
#error "core/screenshot.hpp belongs to a file of a library's flavour (VELVANE_PYTHON 1 or 0)"
#endif

#if VELVANE_PYTHON
#include <utility>

#include <pybind11/numpy.h>
#else
#include <memory>
#endif

namespace velvane::core {

#if VELVANE_PYTHON

// numpy's uint8 array, under a name of velvane's own so that core/screenshot_type.hpp can
// declare it without numpy; pybind11 hands it to Python as the array itself.
class Screenshot : public pybind11::array_t<unsigned char> {
public:
    using Array = pybind11::array_t<unsigned char>;
    using Array::Array;
    explicit Screenshot(Array array) : Array(std::move(array)) {}
};

// A fresh C-contiguous (height, width, 3) uint8 array that numpy allocates and owns.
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

class Screenshot : public RgbImage {
public:
    using RgbImage::RgbImage;
};

inline Screenshot new_screenshot(std::size_t height, std::size_t width) {
    return Screenshot(height, width);
}

#endif

}  // namespace velvane::core

#if VELVANE_PYTHON
// Signatures name the screenshot as they name numpy's array.
namespace pybind11::detail {
template <>
struct handle_type_name<velvane::core::Screenshot>
    : handle_type_name<velvane::core::Screenshot::Array> {};
}  // namespace pybind11::detail
#endif
