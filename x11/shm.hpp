// The System V shared memory segment a connection reads large images through, kept and reused.
#pragma once

#include <cstddef>
#include <cstdint>

#include <xcb/shm.h>

namespace velvane::x11 {

class Connection;

// One segment attached to the server for the connection's whole life: made on first use,
// replaced by a larger one only when a larger image comes, detached with the connection.
// It is marked for removal as soon as the server holds it, so it never outlives the two
// processes, whatever way they end.
class SharedMemory {
public:
    SharedMemory(const Connection& owner, xcb_connection_t* connection) noexcept
        : owner_(owner), connection_(connection) {}
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Whether the segment now holds at least `bytes`: false when this process cannot make
    // one that large, or the server cannot share memory with it (a remote server, another
    // IPC namespace), which is then never asked again.
    bool reserve(std::size_t bytes);

    const std::uint8_t* data() const noexcept { return static_cast<const std::uint8_t*>(address_); }
    std::size_t size() const noexcept { return size_; }
    xcb_shm_seg_t segment() const noexcept { return segment_; }
    // Segments the server has attached so far: one unless images grew.
    std::size_t attachments() const noexcept { return attachments_; }

private:
    bool attach(std::size_t bytes);
    void release() noexcept;

    const Connection& owner_;
    xcb_connection_t* connection_;
    void* address_ = nullptr;
    std::size_t size_ = 0;
    xcb_shm_seg_t segment_ = 0;
    std::size_t attachments_ = 0;
    bool refused_ = false;
};

}  // namespace velvane::x11
