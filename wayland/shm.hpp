// A wl_shm buffer in an anonymous memory file: the mapping is all that velvane keeps once the
// compositor has the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wayland-client.h>

#include "wayland/proxy.hpp"

namespace velvane::wayland {

// A shared mapping of a file, unmapped with the object.
class Mapping {
public:
    Mapping(int fd, std::size_t size);  // throws std::system_error with mmap's errno
    ~Mapping();
    Mapping(Mapping&& other) noexcept;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    const unsigned char* bytes() const noexcept { return static_cast<const unsigned char*>(memory_); }

private:
    void* memory_;
    std::size_t size_;
};

class ShmBuffer {
public:
    // A buffer of `height` rows of `width` four-byte pixels in `format`; throws
    // std::bad_alloc when the memory cannot be had, std::runtime_error for another failure.
    ShmBuffer(wl_shm* shm, std::size_t width, std::size_t height, std::uint32_t format);

    wl_buffer* buffer() const noexcept { return buffer_.get(); }
    const unsigned char* bytes() const noexcept { return mapping_.bytes(); }
    std::size_t stride() const noexcept { return stride_; }

private:
    static Mapping map(wl_shm* shm, std::size_t size, Proxy<wl_shm_pool>& pool);

    std::size_t stride_;
    Proxy<wl_shm_pool> pool_;
    Mapping mapping_;
    // Declared last: released first, before the memory it names is unmapped.
    Proxy<wl_buffer> buffer_;
};

}  // namespace velvane::wayland
