// A wl_shm buffer in an anonymous memory file, owned from the file to the protocol objects.
#pragma once

#include <cstddef>
#include <cstdint>

#include <wayland-client.h>

#include "wayland/proxy.hpp"

namespace velvane::wayland {

class ShmBuffer {
public:
    // A buffer of `height` rows of `width` four-byte pixels in `format`; throws
    // std::bad_alloc when the memory cannot be had, std::runtime_error for another failure.
    ShmBuffer(wl_shm* shm, std::size_t width, std::size_t height, std::uint32_t format);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const noexcept { return buffer_.get(); }
    const unsigned char* bytes() const noexcept { return static_cast<const unsigned char*>(memory_); }
    std::size_t stride() const noexcept { return stride_; }

private:
    int fd_ = -1;
    void* memory_ = nullptr;
    std::size_t size_ = 0;
    std::size_t stride_ = 0;
    Proxy<wl_shm_pool> pool_;
    Proxy<wl_buffer> buffer_;
};

}  // namespace velvane::wayland
