// Capture over a memory file: the shell never blocks on a reader, velvane reads once answered.
#include "gnome/capture.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/image.hpp"
#include "gnome/listing.hpp"
#include "posix/unique_fd.hpp"

namespace velvane::gnome {
namespace {

// Turns a window's id into an RGB screenshot. capture() passes the descriptor of an anonymous
// memory file to the shell, then maps what was written there and hands it to rgb_from_rgba(),
// which checks the length and converts row by row. The file's size is read only after the shell
// has answered, because the file starts out empty. Failed system calls end in an exception whose
// text comes from errno, so system_failure() has to be called straight after the call that failed.
[[noreturn]] void system_failure(const char* what) {
    throw std::runtime_error(std::string("velvane could not ") + what + " for a capture: " +
                             std::strerror(errno));
}

class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("velvane-capture", MFD_CLOEXEC)) {
        if (!fd_) system_failure("make a memory file");
    }
    int fd() const noexcept { return fd_.get(); }
    std::size_t size() const {
        struct stat status {};
        if (fstat(fd_.get(), &status) != 0) system_failure("read the memory file's size");
        return static_cast<std::size_t>(status.st_size);
    }

private:
    posix::UniqueFd fd_;
};

class Mapping {
public:
    // `size` must not be zero, since mmap refuses an empty range. The descriptor is not kept: a
    // mapping outlives the closing of its file.
    Mapping(int fd, std::size_t size) : size_(size) {
        void* at = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (at == MAP_FAILED) system_failure("map the captured pixels");
        data_ = static_cast<const unsigned char*>(at);
    }
    ~Mapping() { munmap(const_cast<unsigned char*>(data_), size_); }
    // A copy would unmap the same range a second time.
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    const unsigned char* data() const noexcept { return data_; }

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_;
};

}  // namespace

core::Screenshot rgb_from_rgba(const unsigned char* pixels, std::size_t size, const ImageLayout& layout) {
    if (size < layout.bytes())
        throw std::runtime_error("velvane's GNOME Shell extension wrote " + std::to_string(size) +
                                 " bytes of pixels where a " + std::to_string(layout.width) + "x" +
                                 std::to_string(layout.height) + " image needs " +
                                 std::to_string(layout.bytes()));
    const auto width = static_cast<std::size_t>(layout.width);
    const auto height = static_cast<std::size_t>(layout.height);
    const auto stride = static_cast<std::size_t>(layout.stride);
    core::Screenshot image = core::new_screenshot(height, width);
    unsigned char* target = image.mutable_data();
    // Source rows lie `stride` bytes apart, target rows are packed at three bytes a pixel. With
    // width 2 and stride 12, row 1 is read from byte 12 and written from byte 6.
    for (std::size_t row = 0; row < height; ++row)
        core::rgba_to_rgb(pixels + row * stride, target + row * width * 3, width);
    return image;
}

core::Screenshot capture(const Shell& shell, std::uint64_t id) {
    MemoryFile file;
    ImageLayout layout = parse_image(shell.capture(id, file.fd()));
    std::size_t size = file.size();
    // An empty file cannot be mapped, so it goes straight to the length check, whose message gives
    // the sizes.
    if (size == 0) return rgb_from_rgba(nullptr, 0, layout);
    Mapping pixels(file.fd(), size);
    return rgb_from_rgba(pixels.data(), size, layout);
}

}  // namespace velvane::gnome
