// The connection to the compositor: bounded waits for its answers, and its errors in words.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <wayland-client.h>

namespace velvane::wayland {

// How long one wait for the compositor lasts before velvane gives up on it.
constexpr std::chrono::milliseconds kAnswerTimeout{3000};

class Display {
public:
    // Connects to the compositor named by WAYLAND_DISPLAY; throws std::runtime_error naming
    // it and the reason when it cannot.
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    wl_display* get() const noexcept { return display_.get(); }

    // The compositor's program name, from the socket's peer ("" when it cannot be told).
    const std::string& compositor() const noexcept { return compositor_; }
    // "the Wayland compositor sway", or without a name when it cannot be told.
    std::string describe() const;

    // Dispatches events until `done` holds; throws std::runtime_error when the compositor has
    // not brought it about within kAnswerTimeout, or when the connection is lost. `what`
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
    std::string compositor_;
};

}  // namespace velvane::wayland
