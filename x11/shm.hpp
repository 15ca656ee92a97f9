// A System V shared memory segment attached to the X server, for large images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <xcb/shm.h>

#include "x11/connection.hpp"

namespace velvane::x11 {

class SharedMemory {
public:
    // A segment of `bytes` that the server has attached, or nothing when the server cannot
    // share memory with this process (a remote server, another IPC namespace).
    static std::unique_ptr<SharedMemory> attach(const Connection& connection, std::size_t bytes);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    const std::uint8_t* data() const noexcept { return static_cast<const std::uint8_t*>(address_); }
    std::size_t size() const noexcept { return size_; }
    xcb_shm_seg_t segment() const noexcept { return segment_; }

private:
    SharedMemory(const Connection& connection, void* address, std::size_t size, xcb_shm_seg_t segment)
        : connection_(connection), address_(address), size_(size), segment_(segment) {}

    const Connection& connection_;
    void* address_;
    std::size_t size_;
    xcb_shm_seg_t segment_;
};

}  // namespace velvane::x11
