// sway's IPC socket: the "i3-ipc" framing over a UNIX stream socket, every step bounded in time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace velvane::wayland {

// The message types velvane sends (sway answers each with a reply of the same type).
enum class SwayMessage : std::uint32_t {
    run_command = 0,
    get_tree = 4,
    get_version = 7,
};

struct SwayReply {
    std::uint32_t type = 0;
    std::string payload;
};

// One connection to sway's IPC socket, closed with the object. Every call finishes within the
// socket's timeout or throws std::runtime_error; so does a lost peer or a reply that breaks
// the framing, after which the socket is closed and every later call throws too.
class SwaySocket {
public:
    // Replies longer than this are refused as malformed; a large desktop's tree is well under.
    static constexpr std::uint32_t kMaxPayload = 64u << 20;

    SwaySocket(const std::string& path, std::chrono::milliseconds timeout);
    // Takes over `connected`, a stream socket already joined to its peer (one end of a
    // socketpair, for the fuzz target); `name` stands for the path in errors.
    SwaySocket(int connected, std::string name, std::chrono::milliseconds timeout);
    ~SwaySocket();
    SwaySocket(const SwaySocket&) = delete;
    SwaySocket& operator=(const SwaySocket&) = delete;

    bool is_open() const noexcept { return fd_ >= 0; }

    // Sends one message and reads its reply.
    SwayReply exchange(SwayMessage type, const std::string& payload);

private:
    using Deadline = std::chrono::steady_clock::time_point;

    void connect_to(Deadline deadline);
    void write_all(const std::string& bytes, Deadline deadline);
    std::string read_exactly(std::size_t length, Deadline deadline);
    void wait_for(short events, Deadline deadline, const char* what);
    [[noreturn]] void fail(const std::string& why);

    std::string path_;
    std::chrono::milliseconds timeout_;
    int fd_ = -1;
};

}  // namespace velvane::wayland
