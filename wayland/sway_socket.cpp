// The "i3-ipc" framing: 6 magic bytes, the payload's length and the message type as 32-bit
// integers in the host's byte order, then the payload.
#include "wayland/sway_socket.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace velvane::wayland {
namespace {

// Carries one request and its reply at a time over a non-blocking stream socket. An exchange fixes
// a single deadline, writes the framed request, reads the fixed-size header, checks it, and only
// then reads as many payload bytes as the header announces. Reads and writes first wait in poll
// against that deadline. Failures met on the way go through one function that closes the
// descriptor before throwing, so a stream left in the middle of a message is not used again.
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
// 6 + 2 * 4 = 14 bytes: the length sits at offset 6 and the type at offset 10.
constexpr std::size_t kHeader = sizeof kMagic + 2 * sizeof(std::uint32_t);

std::string header(std::uint32_t length, std::uint32_t type) {
    // The size is passed because kMagic has no terminating zero.
    std::string bytes(kMagic, sizeof kMagic);
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    return bytes;
}

std::uint32_t word_at(const std::string& bytes, std::size_t offset) {
    std::uint32_t value;
    // Copied rather than read through a cast pointer, since offsets 6 and 10 need not be aligned
    // for a 32-bit integer.
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    // Rounded up, so 0.4 ms left waits 1 ms instead of spinning on zero timeouts. A deadline
    // already past gives 0, with which poll still reports a socket that is ready now.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                             std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

SwaySocket::SwaySocket(const std::string& path, std::chrono::milliseconds timeout,
                       std::optional<Deadline> deadline)
    : path_(path), timeout_(timeout) {
    try {
        fd_ = connect_unix(path_, deadline_from(deadline));
    } catch (const std::system_error& error) {
        std::string why = error.code().value() == ENAMETOOLONG ? "the path is empty or too long"
                          : error.code().value() == ETIMEDOUT
                              ? "no connection accepted within " + std::to_string(timeout_.count()) + " ms"
                              : std::strerror(error.code().value());
        throw std::runtime_error("sway's IPC socket " + path_ + ": cannot connect: " + why);
    }
}

SwaySocket::Deadline SwaySocket::deadline_from(std::optional<Deadline> deadline) const {
    auto own = std::chrono::steady_clock::now() + timeout_;
    // The earlier bound wins: with a timeout of 2000 ms and a caller's deadline 500 ms away, the
    // wait ends after 500 ms.
    return deadline ? std::min(*deadline, own) : own;
}

SwaySocket::SwaySocket(int connected, std::string name, std::chrono::milliseconds timeout)
    : path_(std::move(name)), timeout_(timeout), fd_(connected) {
    // Every wait is poll's, bounded by the deadline; a blocking call would escape it.
    int flags = fcntl(fd_.get(), F_GETFL);
    if (flags < 0 || fcntl(fd_.get(), F_SETFL, flags | O_NONBLOCK) < 0) {
        fail(std::string("cannot make the socket non-blocking: ") + std::strerror(errno));
    }
}

int SwaySocket::peer_process() const noexcept { return wayland::peer_process(fd_.get()); }

void SwaySocket::fail(const std::string& why) {
    // Closing first makes is_open() false, which is how SwayIpc::socket() knows to connect anew.
    // Callers have already built `why` from errno, so the close cannot alter it.
    fd_.reset();
    throw std::runtime_error("sway's IPC socket " + path_ + ": " + why);
}

void SwaySocket::wait_for(short events, Deadline deadline, const char* what) {
    while (true) {
        pollfd ready{fd_.get(), events, 0};
        int count = poll(&ready, 1, milliseconds_until(deadline));
        if (count > 0) {
            // Tested before the hang-up case: a peer that replied and then closed can report both,
            // and its last bytes must still be read.
            if (ready.revents & events) return;
            fail("the peer closed the connection");
        }
        if (count == 0) {
            fail("no answer within " + std::to_string(timeout_.count()) + " ms (waiting " + what +
                 ")");
        }
        // An interrupted poll goes round again with the time left recomputed, so signals do not
        // extend the deadline.
        if (errno != EINTR) fail(std::string("poll failed: ") + std::strerror(errno));
    }
}

void SwaySocket::write_all(const std::string& bytes, Deadline deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        wait_for(POLLOUT, deadline, "to take the request");
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error here instead of a SIGPIPE that
        // would by default end the process.
        ssize_t count = send(fd_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (count <= 0) fail(std::string("lost while sending: ") + std::strerror(errno));
        sent += static_cast<std::size_t>(count);
    }
}

std::string SwaySocket::read_exactly(std::size_t length, Deadline deadline) {
    std::string bytes(length, '\0');
    std::size_t got = 0;
    // A length of 0 returns at once without waiting, as an empty payload has no bytes to poll for.
    while (got < length) {
        wait_for(POLLIN, deadline, "for the reply");
        ssize_t count = recv(fd_.get(), bytes.data() + got, length - got, 0);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (count == 0) fail("the peer closed the connection mid-reply");
        if (count < 0) fail(std::string("lost while reading: ") + std::strerror(errno));
        got += static_cast<std::size_t>(count);
    }
    return bytes;
}

SwayReply SwaySocket::exchange(SwayMessage type, const std::string& payload,
                               std::optional<Deadline> bound) {
    if (!fd_) throw std::runtime_error("sway's IPC socket " + path_ + " is closed");
    // Refused before anything is written, so the connection stays open and in step; the check also
    // keeps the narrowing to 32 bits below lossless.
    if (payload.size() > kMaxPayload) {
        throw std::invalid_argument("a sway IPC message of " + std::to_string(payload.size()) +
                                    " bytes is too long");
    }
    auto deadline = deadline_from(bound);
    auto code = static_cast<std::uint32_t>(type);
    write_all(header(static_cast<std::uint32_t>(payload.size()), code) + payload, deadline);

    std::string head = read_exactly(kHeader, deadline);
    if (head.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0) {
        fail("the reply does not start with \"i3-ipc\"");
    }
    std::uint32_t length = word_at(head, sizeof kMagic);
    SwayReply reply{word_at(head, sizeof kMagic + sizeof length), {}};
    if (reply.type != code) {
        fail("a reply of type " + std::to_string(reply.type) + " to a message of type " +
             std::to_string(code));
    }
    // Checked before read_exactly allocates the whole length up front; a 32-bit length could
    // otherwise ask for almost 4 GiB.
    if (length > kMaxPayload) fail("a reply of " + std::to_string(length) + " bytes");
    reply.payload = read_exactly(length, deadline);
    return reply;
}

}  // namespace velvane::wayland
