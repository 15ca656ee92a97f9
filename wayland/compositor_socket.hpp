// The compositor's socket, connected once: who serves it decides how velvane reaches the
// desktop, and the wlroots backend then speaks Wayland over the same connection.
#pragma once

#include <string>

#include "wayland/unix_socket.hpp"

namespace velvane::wayland {

class CompositorSocket {
public:
    // Connects to the socket WAYLAND_DISPLAY names (a path, or a name in XDG_RUNTIME_DIR)
    // within `budget`, or takes the one a parent handed over in WAYLAND_SOCKET; throws
    // std::runtime_error naming the display and the reason when it cannot.
    static CompositorSocket connect(std::chrono::milliseconds budget);

    // The connected socket, handed over once; empty for WAYLAND_SOCKET's, which libwayland
    // takes from the environment itself.
    UniqueFd take() noexcept { return std::move(fd_); }
    // The listening program's executable, by its file name ("sway", "kwin_wayland_wrapper",
    // "gnome-shell"; "" when it cannot be told) and its process (0 then).
    const std::string& program() const noexcept { return program_; }
    int process() const noexcept { return process_; }
    // Whether `pid` serves this socket: it is the listener, or a child the listener started
    // and handed the socket to (KWin's wrapper listens, and runs kwin_wayland).
    bool served_by(int pid) const;

    // "velvane cannot connect to the Wayland compositor (WAYLAND_DISPLAY=...): <why>".
    [[noreturn]] static void cannot_connect(const std::string& why);

private:
    CompositorSocket(UniqueFd fd, int peer);

    UniqueFd fd_;
    int process_ = 0;
    std::string program_;
};

}  // namespace velvane::wayland
