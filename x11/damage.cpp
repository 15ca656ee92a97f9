// DAMAGE objects and the wait for their events.
#include "x11/damage.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include <poll.h>

namespace velvane::x11 {
namespace {

using Event = Reply<xcb_generic_event_t>;

bool is_damage_of(const Connection& connection, const xcb_generic_event_t& event,
                  xcb_damage_damage_t damage) {
    // The high bit marks events sent by another client through SendEvent, so it is masked off. The
    // server assigns the extension's first event number at run time, hence the sum.
    if ((event.response_type & 0x7f) != connection.extensions().damage_event + XCB_DAMAGE_NOTIFY)
        return false;
    return reinterpret_cast<const xcb_damage_notify_event_t&>(event).damage == damage;
}

}  // namespace

DamageWatch::DamageWatch(const Connection& connection, xcb_window_t window)
    : connection_(connection),
      damage_(xcb_generate_id(connection.get())),
      creation_(connection, xcb_damage_create_checked(connection.get(), damage_, window,
                                                            XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY)) {}

DamageWatch::~DamageWatch() {
    auto* c = connection_.get();
    if (xcb_connection_has_error(c)) return;
    VoidRequest destroyed(connection_, xcb_damage_destroy_checked(c, damage_));
    // A server already behind is not waited for again: the destruction stands, and this
    // damage's late events are noted and ignored as any other's.
    if (connection_.lagging()) return;
    try {
        // Once the server has answered the destruction, every event of this damage is queued.
        destroyed.check();
        connection_.take_queued_events();
    } catch (const std::exception&) {
    }
}

void DamageWatch::check_created() {
    auto error = creation_.check();
    connection_.check();
    if (is_gone(error.get())) throw_gone();
}

bool DamageWatch::take_events() {
    bool damaged = false;
    while (Event event{xcb_poll_for_event(connection_.get())}) {
        // The queue belongs to the whole connection, so events of other kinds are passed on here
        // too, not lost.
        connection_.note_event(*event);
        if (is_damage_of(connection_, *event, damage_)) damaged = true;
    }
    connection_.check();
    if (damaged) {
        // A non-empty damage reports again only once it has been emptied.
        xcb_damage_subtract(connection_.get(), damage_, XCB_NONE, XCB_NONE);
        // Otherwise the subtract could sit in xcb's output buffer while wait_drawn() sleeps, and
        // no further event would come.
        connection_.flush();
    }
    return damaged;
}

bool DamageWatch::wait_drawn(Clock::duration settle, Clock::time_point deadline) {
    std::optional<Clock::time_point> last;
    pollfd socket{xcb_get_file_descriptor(connection_.get()), POLLIN, 0};
    for (;;) {
        // Comes before poll(): xcb may already hold events read off the socket, which would not
        // wake it.
        if (take_events()) last = Clock::now();
        // With a settle of 50 ms and a deadline at 1000, drawing at 300 ends the wait at 350,
        // drawing at 980 at 1000.
        auto until = last ? std::min(deadline, *last + settle) : deadline;
        auto now = Clock::now();
        if (now >= until) return last.has_value();
        // Rounded up, since 0.4 ms cut to 0 would make the loop spin.
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        socket.revents = 0;
        poll(&socket, 1, static_cast<int>(wait.count()));
    }
}

}  // namespace velvane::x11
