// Connecting to the compositor, waiting for it with a deadline, and telling a lost connection.
#include "wayland/display.hpp"

#include "wayland/proxy.hpp"

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "wayland/unix_socket.hpp"

namespace velvane::wayland {
namespace {

std::string display_name() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? std::string("WAYLAND_DISPLAY=\"") + name + "\""
                         : "WAYLAND_DISPLAY unset, so \"wayland-0\"";
}

[[noreturn]] void cannot_connect(const std::string& why) {
    throw std::runtime_error("velvane cannot connect to the Wayland compositor (" +
                             display_name() + "): " + why);
}

// The compositor's socket, as libwayland finds it: WAYLAND_DISPLAY as a path when absolute,
// else a name in XDG_RUNTIME_DIR.
std::string socket_path() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::string display = name && *name ? name : "wayland-0";
    if (display.front() == '/') return display;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) cannot_connect("XDG_RUNTIME_DIR is not set");
    return std::string(runtime) + "/" + display;
}

// libwayland's own connect blocks while the compositor's listen backlog is full (a compositor
// that has stopped accepting): the socket is connected here, with a deadline, and handed over.
// A socket a parent process handed over in WAYLAND_SOCKET is libwayland's to take.
wl_display* connect_display() {
    if (const char* handed = std::getenv("WAYLAND_SOCKET"); handed && *handed) {
        wl_display* display = wl_display_connect(nullptr);
        if (!display) cannot_connect(std::string("WAYLAND_SOCKET: ") + std::strerror(errno));
        return display;
    }
    UniqueFd fd;
    try {
        fd = connect_unix(socket_path(), std::chrono::steady_clock::now() + kAnswerTimeout);
    } catch (const std::system_error& error) {
        if (error.code().value() == ETIMEDOUT)
            cannot_connect("it accepted no connection within " +
                           std::to_string(kAnswerTimeout.count()) + " ms");
        cannot_connect(std::strerror(error.code().value()));
    }
    wl_display* display = wl_display_connect_to_fd(fd.get());
    if (!display) cannot_connect(std::strerror(errno));
    fd.release();
    return display;
}

// The program of a process, as the kernel names it.
std::string program_of(int pid) {
    if (pid <= 0) return "";
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void on_sync_done(void* data, wl_callback*, std::uint32_t) noexcept { *static_cast<bool*>(data) = true; }

const wl_callback_listener sync_listener = {on_sync_done};

}  // namespace

Display::Display()
    : display_(connect_display()),
      compositor_pid_(peer_process(wl_display_get_fd(display_.get()))),
      compositor_(program_of(compositor_pid_)) {}

Display::~Display() = default;

std::string Display::describe() const {
    return compositor_.empty() ? "the Wayland compositor" : "the Wayland compositor " + compositor_;
}

void Display::check() const {
    if (wl_display_get_error(display_.get())) throw_lost();
}

void Display::throw_lost() const {
    int code = wl_display_get_error(display_.get());
    std::string reason = code == EPROTO ? "it reported a protocol error"
                         : code         ? std::strerror(code)
                                        : "the socket was closed";
    throw std::runtime_error("velvane lost its connection to " + describe() + ": " + reason);
}

void Display::flush() const {
    auto deadline = clock_.deadline();
    while (wl_display_flush(display_.get()) < 0) {
        if (errno != EAGAIN) throw_lost();
        pollfd writable{wl_display_get_fd(display_.get()), POLLOUT, 0};
        if (poll(&writable, 1, milliseconds_until(deadline)) == 0)
            throw std::runtime_error(describe() + " takes no more requests: it has read none for " +
                                     std::to_string(clock_.budget().count()) + " ms");
    }
}

bool Display::read_until(std::chrono::steady_clock::time_point deadline) const {
    auto* display = display_.get();
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0) throw_lost();
    try {
        flush();
    } catch (...) {
        wl_display_cancel_read(display);
        throw;
    }
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    int ready;
    do {
        ready = poll(&readable, 1, milliseconds_until(deadline));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        wl_display_cancel_read(display);
        return false;
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
        throw_lost();
    return true;
}

void Display::wait_until(const std::function<bool()>& done, const std::string& what) const {
    check();
    if (wl_display_dispatch_pending(display_.get()) < 0) throw_lost();
    auto deadline = clock_.deadline();
    while (!done())
        if (!read_until(deadline))
            throw std::runtime_error(describe() + " did not answer within " +
                                     std::to_string(clock_.budget().count()) + " ms (" + what + ")");
}

void Display::roundtrip() const {
    bool answered = false;
    Proxy<wl_callback> sync(wl_display_sync(display_.get()));
    if (!sync) throw_lost();
    wl_callback_add_listener(sync.get(), &sync_listener, &answered);
    wait_until([&answered] { return answered; }, "a round trip");
}

}  // namespace velvane::wayland
