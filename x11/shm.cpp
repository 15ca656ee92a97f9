// Shared memory segments: created private, removed as soon as the server holds them.
#include "x11/shm.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace velvane::x11 {

std::unique_ptr<SharedMemory> SharedMemory::attach(const Connection& connection, std::size_t bytes) {
    int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id == -1) return nullptr;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    auto* c = connection.get();
    xcb_shm_seg_t segment = xcb_generate_id(c);
    Error error;
    if (segment != static_cast<xcb_shm_seg_t>(-1))
        error = VoidRequest(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 0)).check();
    // Marked for removal now, the segment goes away with the last process that holds it.
    shmctl(id, IPC_RMID, nullptr);
    if (segment == static_cast<xcb_shm_seg_t>(-1) || error || xcb_connection_has_error(c)) {
        shmdt(address);
        return nullptr;
    }
    return std::unique_ptr<SharedMemory>(new SharedMemory(connection, address, bytes, segment));
}

SharedMemory::~SharedMemory() {
    VoidRequest(connection_.get(), xcb_shm_detach_checked(connection_.get(), segment_));
    shmdt(address_);
}

}  // namespace velvane::x11
