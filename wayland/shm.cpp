// The capture's buffer: a sealed-size memory file, mapped here and shared with the compositor.
#include "wayland/shm.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace velvane::wayland {

ShmBuffer::ShmBuffer(wl_shm* shm, std::size_t width, std::size_t height, std::uint32_t format) {
    constexpr auto largest = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (width == 0 || height == 0 || width > largest / 4 || height > largest / (width * 4))
        throw std::bad_alloc();
    stride_ = width * 4;
    size_ = stride_ * height;
    fd_ = memfd_create("velvane-capture", MFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(std::string("velvane cannot make a capture buffer: ") +
                                          std::strerror(errno));
    // Partly built: the destructor does not run, so what exists is released here.
    auto fail = [this](const char* step) {
        int code = errno;
        if (memory_ != nullptr && memory_ != MAP_FAILED) munmap(memory_, size_);
        close(fd_);
        if (code == ENOMEM || code == ENOSPC) throw std::bad_alloc();
        throw std::runtime_error(std::string("velvane cannot make a capture buffer: ") + step +
                                 ": " + std::strerror(code));
    };
    if (ftruncate(fd_, static_cast<off_t>(size_)) != 0) fail("ftruncate");
    memory_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (memory_ == MAP_FAILED) fail("mmap");
    pool_.reset(wl_shm_create_pool(shm, fd_, static_cast<std::int32_t>(size_)));
    buffer_.reset(wl_shm_pool_create_buffer(pool_.get(), 0, static_cast<std::int32_t>(width),
                                            static_cast<std::int32_t>(height),
                                            static_cast<std::int32_t>(stride_), format));
}

// The protocol objects first, then the memory they name.
ShmBuffer::~ShmBuffer() {
    buffer_.reset();
    pool_.reset();
    munmap(memory_, size_);
    close(fd_);
}

}  // namespace velvane::wayland
