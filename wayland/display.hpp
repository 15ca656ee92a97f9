// The connection to the compositor: bounded waits for its answers, and its errors in words.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <wayland-client.h>

#include "wayland/call_clock.hpp"
#include "wayland/compositor_socket.hpp"

namespace velvane::wayland {

// How long one call may wait for the compositor, all its waits together, before velvane
// gives up on it; connecting has as long again.
constexpr std::chrono::milliseconds kAnswerTimeout{3000};

class Display {
public:
    // Speaks Wayland over the compositor's socket (connected within kAnswerTimeout by
    // CompositorSocket::connect); throws std::runtime_error naming it and the reason when
    // libwayland cannot take it.
    explicit Display(CompositorSocket socket);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    wl_display* get() const noexcept { return display_.get(); }

    // The compositor's program name and process, from the socket's peer ("" and 0 when they
    // cannot be told).
    const std::string& compositor() const noexcept { return compositor_; }
    int compositor_process() const noexcept { return compositor_pid_; }
    // "the Wayland compositor sway", or without a name when it cannot be told.
    std::string describe() const;

    // Begins a call: the waits until its end share one deadline, kAnswerTimeout from now.
    CallClock::Call call() const { return CallClock::Call(clock_); }
    const CallClock& clock() const noexcept { return clock_; }

    // Dispatches events until `done` holds; throws std::runtime_error when the compositor has
    // not brought it about by the call's deadline, or when the connection is lost. `what`
    // names the awaited answer in the message.
    void wait_until(const std::function<bool()>& done, const std::string& what) const;
    // Every request sent so far has been answered and its events dispatched.
    void roundtrip() const;
    // Sends what is queued; throws when the connection is lost.
    void flush() const;
    // Throws std::runtime_error when the connection has broken.
    void check() const;
    [[noreturn]] void throw_lost() const;

private:
    struct Disconnect {
        void operator()(wl_display* display) const noexcept { wl_display_disconnect(display); }
    };

    // One read of the socket, waiting at most until `deadline`; false when it passed.
    bool read_until(std::chrono::steady_clock::time_point deadline) const;

    std::unique_ptr<wl_display, Disconnect> display_;
    int compositor_pid_ = 0;
    std::string compositor_;
    mutable CallClock clock_{kAnswerTimeout};
};

}  // namespace velvane::wayland
