// The pipe KWin writes a capture's pixels to: owned ends, and a read bounded in bytes and time.
#pragma once

#include <cstddef>
#include <vector>

#include "dbus/bus.hpp"
#include "posix/unique_fd.hpp"

namespace velvane::kwin {

// Both ends close-on-exec, so that no other child of the process holds the writing end open;
// the reading end does not block.
struct Pipe {
    posix::UniqueFd read_end, write_end;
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
