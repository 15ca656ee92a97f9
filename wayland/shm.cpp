// The capture's buffer: a memory file, mapped here and shared with the compositor. The file and
// its pool go as soon as the buffer exists; the compositor keeps its own reference.
#include "wayland/shm.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "wayland/unix_socket.hpp"

namespace velvane::wayland {
namespace {

constexpr auto kLargest = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

std::size_t checked_stride(std::size_t width, std::size_t height) {
    if (width == 0 || height == 0 || width > kLargest / 4 || height > kLargest / (width * 4))
        throw std::bad_alloc();
    return width * 4;
}

[[noreturn]] void cannot_make(const char* step, int code) {
    if (code == ENOMEM || code == ENOSPC) throw std::bad_alloc();
    throw std::runtime_error(std::string("velvane cannot make a capture buffer: ") + step + ": " +
                             std::strerror(code));
}

}  // namespace

Mapping::Mapping(int fd, std::size_t size)
    : memory_(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)), size_(size) {
    if (memory_ == MAP_FAILED) throw std::system_error(errno, std::generic_category());
}

Mapping::Mapping(Mapping&& other) noexcept : memory_(other.memory_), size_(other.size_) {
    other.memory_ = MAP_FAILED;
}

Mapping::~Mapping() {
    if (memory_ != MAP_FAILED) munmap(memory_, size_);
}

// The pool is made from the file here, so that the file need not outlive this call.
Mapping ShmBuffer::map(wl_shm* shm, std::size_t size, Proxy<wl_shm_pool>& pool) {
    UniqueFd file(memfd_create("velvane-capture", MFD_CLOEXEC));
    if (!file) cannot_make("memfd_create", errno);
    if (ftruncate(file.get(), static_cast<off_t>(size)) != 0) cannot_make("ftruncate", errno);
    try {
        Mapping mapping(file.get(), size);
        pool.reset(wl_shm_create_pool(shm, file.get(), static_cast<std::int32_t>(size)));
        return mapping;
    } catch (const std::system_error& error) {
        cannot_make("mmap", error.code().value());
    }
}

ShmBuffer::ShmBuffer(wl_shm* shm, std::size_t width, std::size_t height, std::uint32_t format)
    : stride_(checked_stride(width, height)), mapping_(map(shm, stride_ * height, pool_)) {
    buffer_.reset(wl_shm_pool_create_buffer(pool_.get(), 0, static_cast<std::int32_t>(width),
                                            static_cast<std::int32_t>(height),
                                            static_cast<std::int32_t>(stride_), format));
    pool_.reset();
}

}  // namespace velvane::wayland
