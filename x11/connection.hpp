// One connection to the X server: its screen, atoms and extensions, shared by a finder and its windows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "x11/atoms.hpp"
#include "x11/reply.hpp"

namespace velvane::x11 {

struct Extensions {
    bool composite = false;  // 0.2 or later: a window's own pixmap can be named
    bool shm = false;        // MIT-SHM
    bool resource = false;   // X-Resource 1.2 or later: client ids with their PIDs
};

// Whether an EWMH window manager runs, and which of its requests it supports.
struct WmSupport {
    // The window named by the root's _NET_SUPPORTING_WM_CHECK, stale or not.
    xcb_window_t check_window = XCB_NONE;
    bool active = false;
    std::vector<xcb_atom_t> supported;  // sorted

    bool supports(xcb_atom_t atom) const;
};

class Connection {
public:
    // Opens the display named by DISPLAY; throws std::runtime_error naming the display
    // and the reason when it cannot.
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const noexcept { return connection_; }
    const xcb_screen_t& screen() const noexcept { return *screen_; }
    xcb_window_t root() const noexcept { return screen_->root; }
    const xcb_setup_t& setup() const noexcept { return *xcb_get_setup(connection_); }
    const Atoms& atoms() const noexcept { return atoms_; }
    const Extensions& extensions() const noexcept { return extensions_; }

    // Throws std::runtime_error when the connection has broken.
    void check() const;
    [[noreturn]] void throw_lost() const;
    void flush() const;

    // Keeps every top-level window's image off screen as well, so a covered window can
    // be captured; nothing changes on screen, and it ends with the connection.
    void redirect_windows();

    // What the window manager offered when last asked (see WmProbe).
    std::optional<WmSupport>& wm_support() noexcept { return wm_support_; }

private:
    void query_extensions();

    xcb_connection_t* connection_;
    const xcb_screen_t* screen_ = nullptr;
    Atoms atoms_{};
    Extensions extensions_;
    bool redirected_ = false;
    std::optional<WmSupport> wm_support_;
};

// BadWindow and BadDrawable: the window a request named no longer exists.
bool is_gone(const xcb_generic_error_t* error) noexcept;
[[noreturn]] void throw_gone();

// The reply of an answer about the window itself: a vanished window raises
// WindowDoesNotValidException, a broken connection std::runtime_error; any other error
// gives no reply, and the caller falls back to a default.
template <class T>
Reply<T> expect(const Connection& connection, Answer<T> answer) {
    if (answer.error && is_gone(answer.error.get())) throw_gone();
    if (!answer.reply && !answer.error) connection.throw_lost();
    return std::move(answer.reply);
}

// The reply of an answer about some other window, which may be gone: every error gives
// no reply; only a broken connection raises.
template <class T>
Reply<T> tolerate(const Connection& connection, Answer<T> answer) {
    if (!answer.reply && !answer.error) connection.throw_lost();
    return std::move(answer.reply);
}

}  // namespace velvane::x11
