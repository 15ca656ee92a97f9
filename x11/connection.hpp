// One connection to the X server: its screen, atoms and extensions, shared by a finder and its windows.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/res.h>
#include <xcb/shm.h>

#include "x11/atoms.hpp"
#include "x11/move_reading.hpp"
#include "x11/reply.hpp"
#include "x11/root_tree.hpp"
#include "x11/shm.hpp"
#include "x11/stacking.hpp"

namespace velvane::x11 {

// How long one wait for the X server may last before velvane gives up on it, as long as
// the Wayland backend waits for a compositor.
constexpr std::chrono::milliseconds kAnswerTimeout{3000};

// X keeps a drawable's coordinates in 16 signed bits: no pixmap is wider or taller.
constexpr std::int64_t kLargestPixmapSide = 32767;

struct Extensions {
    bool composite = false;  // 0.2 or later: a window's own pixmap can be named
    bool shm = false;        // MIT-SHM
    bool resource = false;   // X-Resource 1.2 or later: client ids with their PIDs
    bool damage = false;     // DAMAGE 1.1 or later: a window's drawing is reported
    std::uint8_t damage_event = 0;  // the first event number of DAMAGE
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
    // and the reason when it cannot, or the server when it sends no setup in kAnswerTimeout.
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const noexcept { return connection_.get(); }
    const xcb_screen_t& screen() const noexcept { return *screen_; }
    xcb_window_t root() const noexcept { return screen_->root; }
    const xcb_setup_t& setup() const noexcept { return *xcb_get_setup(connection_.get()); }
    const Atoms& atoms() const noexcept { return atoms_; }
    // The versions were asked for when the connection opened; the first call reads the
    // answers, which by then have usually come with some other reply.
    const Extensions& extensions() const;

    // "the X server :1", as DISPLAY named it.
    std::string describe() const;

    // Throws std::runtime_error when the connection has broken, or when a server that did
    // not answer an earlier call in time has not caught up with it within kAnswerTimeout.
    void check() const;
    // Whether a wait has timed out and the server has not been seen to catch up since:
    // clean-ups then send what they must without waiting for an answer.
    bool lagging() const noexcept { return catching_up_.has_value(); }
    // Sends what is queued, then waits until the answer to `sequence` has come (or the
    // connection broke: neither a reply nor an error); throws std::runtime_error naming the
    // server and `what` when kAnswerTimeout passes first, leaving the request unread.
    void await(unsigned int sequence, void** reply, xcb_generic_error_t** error,
               const char* what) const;
    [[noreturn]] void throw_lost() const;
    void flush() const;

    // Keeps every top-level window's image off screen as well, so a covered window can
    // be captured; nothing changes on screen, and it ends with the connection. Whether it
    // did: not while a top-level window is larger than a pixmap can be (kLargestPixmapSide).
    bool redirect_windows();
    // The same for one top-level window, no larger than a pixmap can be.
    void redirect_window(xcb_window_t window) const;

    // What the window manager offered when last asked (see WmProbe).
    std::optional<WmSupport>& wm_support() noexcept { return wm_support_; }

    // The segment large images are read through, kept for the connection's life.
    SharedMemory& shared_memory() noexcept { return shared_memory_; }

    // The frame of each window the listing has met (see stack_by_frames).
    ClientFrames& client_frames() noexcept { return client_frames_; }

    // The root's children as last asked, and whether events since say they changed.
    RootTree& root_tree() const noexcept { return root_tree_; }
    // Reads the events that have arrived (take_events) or that replies already brought
    // (take_queued_events), noting each; the backend selects no event it must act on
    // outside a wait of its own, which notes what it reads with note_event.
    void take_events() const;
    void take_queued_events() const;
    void note_event(const xcb_generic_event_t& event) const noexcept { root_tree_.note(event); }

    // How the window manager reads a move, once a move has shown it.
    std::optional<MoveReading>& move_reading() noexcept { return move_reading_; }

private:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const noexcept { xcb_disconnect(connection); }
    };
    using CompositeVersion =
        Request<xcb_composite_query_version_reply_t, xcb_composite_query_version_cookie_t>;
    using ShmVersion = Request<xcb_shm_query_version_reply_t, xcb_shm_query_version_cookie_t>;
    using ResourceVersion = Request<xcb_res_query_version_reply_t, xcb_res_query_version_cookie_t>;
    using DamageVersion =
        Request<xcb_damage_query_version_reply_t, xcb_damage_query_version_cookie_t>;

    void ask_extensions();
    void watch_root();
    void read_extensions() const;
    bool top_levels_fit_pixmaps() const;
    [[noreturn]] void fall_behind(const char* what) const;

    using SyncRequest = Request<xcb_get_input_focus_reply_t, xcb_get_input_focus_cookie_t>;

    int screen_number_ = 0;
    std::string display_;
    // Declared before what uses it, so that it is disconnected last.
    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    const xcb_screen_t* screen_ = nullptr;
    Atoms atoms_{};
    mutable std::optional<CompositeVersion> composite_version_;
    mutable std::optional<ShmVersion> shm_version_;
    mutable std::optional<ResourceVersion> resource_version_;
    mutable std::optional<DamageVersion> damage_version_;
    mutable Extensions found_;  // what the versions read so far told
    mutable std::optional<Extensions> extensions_;
    // Sent when a wait timed out: the server has caught up once it answers.
    mutable std::optional<SyncRequest> catching_up_;
    bool redirected_ = false;
    std::optional<WmSupport> wm_support_;
    SharedMemory shared_memory_;
    ClientFrames client_frames_;
    mutable RootTree root_tree_;
    std::optional<MoveReading> move_reading_;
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

// The validity gate: the attributes of the window a batch is about, sent first and read
// before any other answer; a vanished window raises WindowDoesNotValidException, a broken
// connection std::runtime_error.
Reply<xcb_get_window_attributes_reply_t> pass_gate(const Connection& connection,
                                                   Answer<xcb_get_window_attributes_reply_t> gate);

}  // namespace velvane::x11
