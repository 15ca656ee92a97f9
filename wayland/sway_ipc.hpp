// sway's IPC: the views with their pids, frames and focus order, and the commands that move,
// resize, focus and close them. Free of Python and of libwayland.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "wayland/call_clock.hpp"
#include "wayland/sway_socket.hpp"
#include "wayland/sway_tree.hpp"

namespace velvane::wayland {

// A reply's payload as JSON (the framing held, so the connection stays usable); throws
// std::runtime_error when it is not JSON that velvane can read.
nlohmann::json parse_reply(const std::string& payload);

class SwayIpc {
public:
    static constexpr std::chrono::milliseconds kTimeout{2000};

    // Connects on first use; a connection lost or broken by a bad reply is made again on the
    // next call (the call that met it throws std::runtime_error). Each exchange ends within
    // `timeout`, and no later than the running call's deadline when `clock` is given.
    explicit SwayIpc(std::string socket_path, std::chrono::milliseconds timeout = kTimeout,
                     const CallClock* clock = nullptr);
    ~SwayIpc();
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    // The socket SWAYSOCK names, or nothing when it is unset or empty.
    static std::optional<std::string> socket_from_environment();

    // Throws std::runtime_error unless sway answers on the socket; returns the version sway
    // gives ("1.10.1"), "" when it gives none.
    std::string check();
    // The process that listens on the socket (connecting if need be), 0 when it cannot be told.
    int peer_process();

    // Every view, most recently focused first.
    std::vector<SwayView> views();
    // The view of the container, or nothing when it has gone.
    std::optional<SwayView> view(std::int64_t con_id);

    // Runs `command` on the container (by con_id criteria; commands separated by commas all
    // apply to it); throws WindowDoesNotValidException when sway has no such container, and
    // std::runtime_error with sway's own error text when it refuses for another reason.
    void command(std::int64_t con_id, const std::string& command);

    // Places the view's frame (title bar and borders included) with its top-left corner at
    // (x, y) in layout coordinates. A tiled view is made floating first: sway places only
    // floating views. `view` is as sway last reported it; throws WindowDoesNotValidException
    // when it has gone since.
    void move_frame(const SwayView& view, int x, int y);
    // Gives the view's frame this size, keeping its top-left corner; floating first as above.
    // The client may still settle on another size (its own minimum, a character grid).
    // NOTE: sway adopts every new size a floating client commits, so a client that has not yet
    // taken an earlier change of size (a new window's first frame, a resize a moment before)
    // can undo this one with its late answer; sway's IPC does not show when it has taken one.
    void resize_frame(const SwayView& view, int width, int height);
    // Throw WindowDoesNotValidException when the container has gone.
    void focus(std::int64_t con_id);
    void kill(std::int64_t con_id);

    // One message and its reply, parsed; throws std::runtime_error on malformed JSON.
    nlohmann::json request(SwayMessage type, const std::string& payload);

private:
    SwaySocket& socket();

    std::string path_;
    std::chrono::milliseconds timeout_;
    const CallClock* clock_;
    std::unique_ptr<SwaySocket> socket_;
};

}  // namespace velvane::wayland
