// libFuzzer target: arbitrary bytes as everything sway writes on its IPC socket, read back by
// SwaySocket's i3-ipc framing (magic, length, type, payload) one reply after another.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz/input.hpp"
#include "fuzz/utf8.hpp"
#include "wayland/sway_socket.hpp"

namespace velvane::fuzz {
namespace {

using wayland::SwayMessage;
using wayland::SwaySocket;

constexpr SwayMessage kMessages[] = {SwayMessage::run_command, SwayMessage::get_tree,
                                     SwayMessage::get_version};
// Each exchange leaves its request unread in the peer's buffer; a few keep it from filling.
constexpr int kMaxRounds = 8;
// The peer's bytes and its end of the stream are all there before the first read, so no wait
// lasts; a wait that did would show as a run slowed to this bound per input.
constexpr std::chrono::milliseconds kTimeout{1000};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Writes what the socket takes of `bytes` without waiting, then ends the peer's writing, so
// that reads past it see the end of the stream. Returns what was written.
std::string_view write_then_end(const Fd& peer, std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = send(peer.get(), bytes.data() + sent, bytes.size() - sent,
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count <= 0) break;
        sent += static_cast<std::size_t>(count);
    }
    if (shutdown(peer.get(), SHUT_WR) != 0) fail("cannot end the peer's writing");
    return bytes.substr(0, sent);
}

std::uint32_t word_at(std::string_view bytes, std::size_t offset) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The payload of the reply that starts at `at`, moving `at` past it; nothing when the bytes
// there do not frame a whole reply of `type`.
std::optional<std::string_view> next_reply(std::string_view stream, std::size_t& at,
                                           std::uint32_t type) {
    constexpr std::size_t header = 14;
    if (stream.size() - at < header || stream.substr(at, 6) != "i3-ipc") return std::nullopt;
    const std::uint32_t length = word_at(stream, at + 6);
    if (word_at(stream, at + 10) != type || length > SwaySocket::kMaxPayload ||
        stream.size() - at - header < length) {
        return std::nullopt;
    }
    const std::string_view payload = stream.substr(at + header, length);
    at += header + length;
    return payload;
}

void exchange_until_broken(SwaySocket& socket, SwayMessage message, std::string_view stream) {
    const auto code = static_cast<std::uint32_t>(message);
    std::size_t at = 0;
    for (int round = 0; round < kMaxRounds; ++round) {
        const std::optional<std::string_view> expected = next_reply(stream, at, code);
        try {
            const wayland::SwayReply reply = socket.exchange(message, "");
            if (!expected) fail("a reply that breaks the framing was taken");
            if (reply.type != code || reply.payload != *expected) fail("a reply read wrong");
        } catch (const std::runtime_error&) {
            // The one error a broken reply may end in; anything else reaches libFuzzer.
            if (expected) fail("a well-formed reply was refused");
            if (socket.is_open()) fail("the socket stayed open after a broken reply");
            return;
        }
    }
}

}  // namespace
}  // namespace velvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velvane;
    fuzz::Input input(data, size);
    const wayland::SwayMessage message =
        fuzz::kMessages[input.byte() % std::size(fuzz::kMessages)];
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        fuzz::fail("no socket pair");
    fuzz::Fd ours(ends[0]);
    const fuzz::Fd peer(ends[1]);
    const std::string_view stream = fuzz::write_then_end(peer, input.rest());
    wayland::SwaySocket socket(ours.release(), "(fuzz socket pair)", fuzz::kTimeout);
    fuzz::exchange_until_broken(socket, message, stream);
    return 0;
}
