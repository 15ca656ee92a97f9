// A bounded connect to a UNIX stream socket, and the peer's process.
#include "wayland/unix_socket.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace velvane::wayland {

namespace {

// Opens a stream socket that is non-blocking from the start, so a full backlog is waited out in
// short pauses checked against the caller's deadline instead of inside the kernel. Connection
// failures leave as std::system_error, while the peer lookup reports its own as 0.
constexpr std::chrono::milliseconds kRetryPause{5};

[[noreturn]] void fail(int code) { throw std::system_error(code, std::generic_category()); }

}  // namespace

UniqueFd connect_unix(const std::string& path, std::chrono::steady_clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating NUL is copied too: a 108-byte sun_path takes at most 107 characters.
    if (path.empty() || path.size() >= sizeof address.sun_path) fail(ENAMETOOLONG);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) fail(errno);
    while (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN) fail(errno);
        // Checked before sleeping: with 3 ms left, a 5 ms pause would overrun, so it gives up now.
        if (std::chrono::steady_clock::now() + kRetryPause > deadline) fail(ETIMEDOUT);
        poll(nullptr, 0, static_cast<int>(kRetryPause.count()));
    }
    return fd;
}

int peer_process(int fd) noexcept {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid <= 0) return 0;
    return peer.pid;
}

}  // namespace velvane::wayland
