// The shared segment: created private, removed as soon as the server holds it, grown on demand.
#include "x11/shm.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>

#include "x11/reply.hpp"

namespace velvane::x11 {
namespace {

constexpr std::size_t kPage = 4096;

}  // namespace

SharedMemory::~SharedMemory() { release(); }

bool SharedMemory::reserve(std::size_t bytes) {
    if (address_ && size_ >= bytes) return true;
    if (refused_ || xcb_connection_has_error(connection_)) return false;
    release();
    return attach((bytes + kPage - 1) / kPage * kPage);
}

bool SharedMemory::attach(std::size_t bytes) {
    int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id == -1) return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    xcb_shm_seg_t segment = xcb_generate_id(connection_);
    Error error;
    try {
        if (segment != static_cast<xcb_shm_seg_t>(-1))
            error = VoidRequest(owner_, xcb_shm_attach_checked(connection_, segment,
                                                               static_cast<std::uint32_t>(id), 0))
                        .check();
    } catch (...) {
        // The server did not answer in time: it lets go of the segment once it catches up.
        ignore_error(connection_, xcb_shm_detach_checked(connection_, segment));
        shmctl(id, IPC_RMID, nullptr);
        shmdt(address);
        throw;
    }
    // Marked for removal now, the segment goes away with the last process that holds it.
    shmctl(id, IPC_RMID, nullptr);
    if (segment == static_cast<xcb_shm_seg_t>(-1) || error || xcb_connection_has_error(connection_)) {
        refused_ = error != nullptr;
        shmdt(address);
        return false;
    }
    address_ = address;
    size_ = bytes;
    segment_ = segment;
    ++attachments_;
    return true;
}

void SharedMemory::release() noexcept {
    if (!address_) return;
    if (!xcb_connection_has_error(connection_))
        ignore_error(connection_, xcb_shm_detach_checked(connection_, segment_));
    shmdt(address_);
    address_ = nullptr;
    size_ = 0;
}

}  // namespace velvane::x11
