// Connecting to a UNIX stream socket without waiting past a deadline.
#pragma once

#include <chrono>
#include <string>

#include "posix/unique_fd.hpp"

namespace velvane::wayland {

using posix::UniqueFd;

// A close-on-exec, non-blocking socket connected to `path`. A listener whose backlog is full
// refuses a non-blocking connect with EAGAIN instead of queueing it, so the connect is tried
// again until `deadline`. Throws std::system_error with the last errno (ETIMEDOUT when the
// deadline passed); an empty or too long path is ENAMETOOLONG.
UniqueFd connect_unix(const std::string& path, std::chrono::steady_clock::time_point deadline);

// The process at the other end of a connected socket, or 0 when it cannot be told.
int peer_process(int fd) noexcept;

}  // namespace velvane::wayland
