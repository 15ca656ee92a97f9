// Connecting to the compositor, waiting for it with a deadline, and telling a lost connection.
#include "wayland/display.hpp"

#include "wayland/proxy.hpp"

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace velvane::wayland {
namespace {

// Rounded down and never negative: 2.7 ms left gives 2, and a deadline already past gives 0. A
// negative timeout would make poll wait forever.
int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void on_sync_done(void* data, wl_callback*, std::uint32_t) noexcept { *static_cast<bool*>(data) = true; }

const wl_callback_listener sync_listener = {on_sync_done};

}  // namespace

// A socket a parent process handed over in WAYLAND_SOCKET is libwayland's to take.
Display::Display(CompositorSocket socket)
    : compositor_pid_(socket.process()), compositor_(socket.program()) {
    UniqueFd fd = socket.take();
    // With no descriptor in hand, wl_display_connect takes the one named by WAYLAND_SOCKET.
    display_.reset(fd ? wl_display_connect_to_fd(fd.get()) : wl_display_connect(nullptr));
    if (!display_) CompositorSocket::cannot_connect(std::strerror(errno));
    // The display now owns the descriptor and closes it when it disconnects; keeping it here too
    // would close it twice.
    fd.release();
}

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

// EAGAIN means the socket's send buffer is full, so this waits for room and flushes the rest. An
// interrupted poll just leads to another try, against the same deadline.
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

// Waits for one batch of events and runs their handlers; false means that none came in time. Once
// wl_display_prepare_read succeeds, the read must be either done or cancelled, hence the cancel on
// each early exit.
bool Display::read_until(std::chrono::steady_clock::time_point deadline) const {
    auto* display = display_.get();
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0) throw_lost();
    try {
        // Requests still in the client's buffer have to go out before the poll, or it would wait
        // for answers to requests the compositor never received.
        flush();
    } catch (...) {
        wl_display_cancel_read(display);
        throw;
    }
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    int ready;
    do {
        // The time left is computed again after each signal, so interruptions do not extend the
        // wait.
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
    // Events already queued may satisfy the condition, so they are handled before it is first
    // tested.
    if (wl_display_dispatch_pending(display_.get()) < 0) throw_lost();
    // Taken once, before the loop: outside a running call each deadline() starts a whole new
    // budget, and a steady trickle of unrelated events could then prolong the wait without end.
    auto deadline = clock_.deadline();
    while (!done())
        if (!read_until(deadline))
            throw std::runtime_error(describe() + " did not answer within " +
                                     std::to_string(clock_.budget().count()) + " ms (" + what + ")");
}

// The compositor handles requests in order, so when the callback fires, the events it sent in
// answer to earlier requests have been handled too. The flag is declared before the callback that
// writes to it and so outlives it, even when the wait throws.
void Display::roundtrip() const {
    bool answered = false;
    Proxy<wl_callback> sync(wl_display_sync(display_.get()));
    if (!sync) throw_lost();
    wl_callback_add_listener(sync.get(), &sync_listener, &answered);
    wait_until([&answered] { return answered; }, "a round trip");
}

}  // namespace velvane::wayland
