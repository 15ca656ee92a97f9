// sway's IPC socket: the "i3-ipc" framing over a UNIX stream socket, every step bounded in time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "wayland/unix_socket.hpp"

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

    using Deadline = std::chrono::steady_clock::time_point;

    // Connects within `timeout`, and no later than `deadline` when one is given.
    SwaySocket(const std::string& path, std::chrono::milliseconds timeout,
               std::optional<Deadline> deadline = std::nullopt);
    // Takes over `connected`, a stream socket already joined to its peer (one end of a
    // socketpair, for the fuzz target); `name` stands for the path in errors.
    SwaySocket(int connected, std::string name, std::chrono::milliseconds timeout);

    bool is_open() const noexcept { return static_cast<bool>(fd_); }
    // The process that listens on the socket, or 0 when it cannot be told.
    int peer_process() const noexcept;

    // Sends one message and reads its reply, within the socket's timeout and no later than
    // `deadline` when one is given.
    SwayReply exchange(SwayMessage type, const std::string& payload,
                       std::optional<Deadline> deadline = std::nullopt);

private:
    Deadline deadline_from(std::optional<Deadline> deadline) const;
    void write_all(const std::string& bytes, Deadline deadline);
    std::string read_exactly(std::size_t length, Deadline deadline);
    void wait_for(short events, Deadline deadline, const char* what);
    [[noreturn]] void fail(const std::string& why);

    std::string path_;
    std::chrono::milliseconds timeout_;
    UniqueFd fd_;
};

}  // namespace velvane::wayland
