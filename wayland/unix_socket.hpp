// Connecting to a UNIX stream socket without waiting past a deadline.
#pragma once

#include <chrono>
#include <string>

namespace velvane::wayland {

// A file descriptor, closed with the object unless released.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    int release() noexcept;
    void reset() noexcept;

private:
    int fd_ = -1;
};

// A close-on-exec, non-blocking socket connected to `path`. A listener whose backlog is full
// refuses a non-blocking connect with EAGAIN instead of queueing it, so the connect is tried
// again until `deadline`. Throws std::system_error with the last errno (ETIMEDOUT when the
// deadline passed); an empty or too long path is ENAMETOOLONG.
UniqueFd connect_unix(const std::string& path, std::chrono::steady_clock::time_point deadline);

// The process at the other end of a connected socket, or 0 when it cannot be told.
int peer_process(int fd) noexcept;

}  // namespace velvane::wayland
