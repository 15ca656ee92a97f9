// The pipe KWin writes a capture's pixels to: owned ends, and a read bounded in bytes and time.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "dbus/bus.hpp"

namespace velvane::kwin {

// A file descriptor, closed with the object.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return fd_; }
    void reset() noexcept;

private:
    int fd_ = -1;
};

// Both ends close-on-exec, so that no other child of the process holds the writing end open;
// the reading end does not block.
struct Pipe {
    Descriptor read_end, write_end;
};
Pipe make_pipe();
// The same, holding as much as the system lets an ordinary user have (1 MiB by default).
Pipe make_pixel_pipe();

// Reads from `read_end` until every writer has closed it, and returns exactly `expected` bytes.
// Throws std::runtime_error when the pipe closes short, carries more than `expected`, or is still
// open at `deadline`.
std::vector<unsigned char> read_pixels(int read_end, std::size_t expected,
                                       dbus::Clock::time_point deadline);

}  // namespace velvane::kwin
