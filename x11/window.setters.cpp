// WindowX11 construction and actions: requests to the window manager, or plain X11 without one.
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include "x11/desktop.hpp"
#include "x11/frame.hpp"
#include "x11/property.hpp"
#include "x11/refusal.hpp"
#include "x11/window.hpp"
#include "x11/wm.hpp"

namespace velvane::x11 {
namespace {

constexpr std::uint32_t kNorthWest = XCB_GRAVITY_NORTH_WEST;
constexpr std::uint32_t kStackAbove = XCB_STACK_MODE_ABOVE;
constexpr std::uint32_t kStackBelow = XCB_STACK_MODE_BELOW;
constexpr std::uint32_t kProtocolWords = 64;
constexpr auto kMoveTimeout = std::chrono::seconds(1);
constexpr auto kMovePoll = std::chrono::milliseconds(2);

// X coordinates are 16-bit; window sides run from 1 to 65535.
std::uint32_t coordinate(std::int64_t value) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

std::uint32_t side(std::int64_t value) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 1, 65535));
}

void configure(const Connection& connection, xcb_window_t window, std::uint16_t mask,
               const std::uint32_t* values) {
    ignore_error(connection.get(), xcb_configure_window_checked(connection.get(), window, mask, values));
}

void map(const Connection& connection, xcb_window_t window) {
    ignore_error(connection.get(), xcb_map_window_checked(connection.get(), window));
}

// NOTE: fluxbox lists _NET_RESTACK_WINDOW but ignores it without a sibling window, so the
// ICCCM configure request follows it; restacking twice to the same end changes nothing.
void restack(const Connection& connection, xcb_window_t window, const WmSupport& wm,
             std::uint32_t mode) {
    if (wm.supports(connection.atoms().net_restack_window))
        send_to_root(connection, window, connection.atoms().net_restack_window, kPager, XCB_NONE, mode);
    configure(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
}

// The gate and the window manager's check, the opening of every action.
const WmSupport& open_action(Connection& connection, xcb_window_t window) {
    connection.check();
    auto gate = get_attributes(connection, window);
    WmProbe wm(connection);
    pass_gate(connection, gate.answer());
    return wm.read();
}

// Asks the window manager to show the window's desktop when that is another one; a window
// on every desktop is shown on the current one already.
void show_desktop_of(const Connection& connection, DesktopQuery& query, const WmSupport& wm) {
    auto desktops = query.read(connection);
    if (!desktops.elsewhere() || !wm.supports(connection.atoms().net_current_desktop)) return;
    send_to_root(connection, connection.root(), connection.atoms().net_current_desktop,
                 *desktops.on, XCB_CURRENT_TIME);
}

}  // namespace

WindowX11::WindowX11(std::shared_ptr<Connection> connection, xcb_window_t window, KnownFrame known)
    : connection_(std::move(connection)), window_(window), frames_(known) {}

void ask_iconic(const Connection& connection, xcb_window_t window) noexcept {
    if (xcb_connection_has_error(connection.get())) return;
    send_to_root(connection, window, connection.atoms().wm_change_state, XCB_ICCCM_WM_STATE_ICONIC);
    xcb_flush(connection.get());
}

void WindowX11::set_minimize(bool is_minimize) {
    if (is_minimize) {
        open_action(*connection_, window_);
        ask_iconic(*connection_, window_);
        connection_->check();
        return;
    }
    set_fullscreen(false);
}

// Maximising and restoring both de-iconify first, as Win32's show commands do; restoring
// also leaves the maximised state, and the fullscreen state that the application or the
// user put the window in (a video, a presentation).
void WindowX11::set_fullscreen(bool is_maximize) {
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    WmProbe probe(*connection_);
    auto attributes = pass_gate(*connection_, gate.answer());
    const auto& wm = probe.read();
    const auto& atoms = connection_->atoms();
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) map(*connection_, window_);
    if (!is_maximize && wm.supports(atoms.net_wm_state_fullscreen))
        send_to_root(*connection_, window_, atoms.net_wm_state, XCB_EWMH_WM_STATE_REMOVE,
                     atoms.net_wm_state_fullscreen, XCB_NONE, kPager);
    if (wm.supports(atoms.net_wm_state) && wm.supports(atoms.net_wm_state_maximized_vert) &&
        wm.supports(atoms.net_wm_state_maximized_horz)) {
        std::uint32_t action = is_maximize ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE;
        send_to_root(*connection_, window_, atoms.net_wm_state, action,
                     atoms.net_wm_state_maximized_vert, atoms.net_wm_state_maximized_horz, kPager);
    }
    connection_->flush();
}

void WindowX11::resize(core::Size size) {
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    FrameQuery frame(*connection_, window_, frames_);
    pass_gate(*connection_, gate.answer());
    frame.read(*connection_);
    const auto& wm = frame.wm();
    const auto& decoration = frame.decoration();
    std::uint32_t width = side(size.get_width() - decoration.left - decoration.right);
    std::uint32_t height = side(size.get_height() - decoration.top - decoration.bottom);
    const auto& atoms = connection_->atoms();
    if (wm.supports(atoms.net_moveresize_window)) {
        std::uint32_t flags = kNorthWest | XCB_EWMH_MOVERESIZE_WINDOW_WIDTH |
                              XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT | (kPager << 12);
        send_to_root(*connection_, window_, atoms.net_moveresize_window, flags, 0, 0, width, height);
    } else {
        const std::uint32_t values[] = {width, height};
        configure(*connection_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    }
    connection_->flush();
}

namespace {

// The frame after a move: read until its corner has left `before` (the window manager has
// acted on the request), one second at most; none when it stayed (a tiled window).
std::optional<Rect> frame_moved_from(Connection& connection, xcb_window_t window,
                                     FrameCache& frames, const Rect& before) {
    auto deadline = std::chrono::steady_clock::now() + kMoveTimeout;
    for (;;) {
        FrameQuery query(connection, window, frames);
        Rect now = query.read(connection);
        if (now.left != before.left || now.top != before.top) return now;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(kMovePoll);
    }
}

void ask_move(const Connection& connection, xcb_window_t window, const WmSupport& wm,
              std::int64_t x, std::int64_t y) {
    const auto& atoms = connection.atoms();
    std::uint32_t left = coordinate(x), top = coordinate(y);
    if (wm.supports(atoms.net_moveresize_window)) {
        std::uint32_t flags = kNorthWest | XCB_EWMH_MOVERESIZE_WINDOW_X |
                              XCB_EWMH_MOVERESIZE_WINDOW_Y | (kPager << 12);
        send_to_root(connection, window, atoms.net_moveresize_window, flags, left, top);
    } else {
        const std::uint32_t values[] = {left, top};
        configure(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    }
    connection.flush();
}

}  // namespace

// The frame's corner goes to the point. Window managers read the point of a move request
// (EWMH's, with NorthWest gravity, or an ICCCM configure request) as the frame's corner or
// as the client's, and some place a frame by its inside: the first move on a connection
// shows which. The frame is read back once the window manager has moved it; where it landed
// off by what the reading explains, the move is asked once more, corrected, and the reading
// is remembered, so later moves are asked right the first time.
void WindowX11::move(core::Point point) {
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    FrameQuery query(*connection_, window_, frames_);
    pass_gate(*connection_, gate.answer());
    const Rect before = query.read(*connection_);
    const auto& wm = query.wm();
    const FrameExtents decoration = query.decoration();
    const std::int64_t x = std::clamp(point.get_x(), -32768, 32767);
    const std::int64_t y = std::clamp(point.get_y(), -32768, 32767);
    auto& reading = connection_->move_reading();
    const MoveReading asked = reading.value_or(MoveReading{});
    ask_move(*connection_, window_, wm, asked.ask_x(x, decoration), asked.ask_y(y, decoration));
    if (reading || (before.left == x && before.top == y)) return;
    auto landed = frame_moved_from(*connection_, window_, frames_, before);
    if (!landed) return;
    reading = MoveReading::learnt(x, y, landed->left, landed->top, decoration);
    if (reading && reading->kind != MoveReading::Kind::frame)
        ask_move(*connection_, window_, wm, reading->ask_x(x, decoration), reading->ask_y(y, decoration));
}

// The application decides, as with WM_CLOSE; the window manager's close is the second
// choice, and the client is never killed from here.
void WindowX11::close() {
    connection_->check();
    const auto& atoms = connection_->atoms();
    auto gate = get_attributes(*connection_, window_);
    WmProbe probe(*connection_);
    auto protocols = get_property(*connection_, window_, atoms.wm_protocols, kProtocolWords);
    pass_gate(*connection_, gate.answer());
    const auto& wm = probe.read();
    auto taken = items32(view_of(expect(*connection_, protocols.answer()).get()), XCB_ATOM_ATOM);
    if (std::find(taken.begin(), taken.end(), atoms.wm_delete_window) != taken.end()) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window_;
        event.type = atoms.wm_protocols;
        event.data.data32[0] = atoms.wm_delete_window;
        event.data.data32[1] = XCB_CURRENT_TIME;
        ignore_error(connection_->get(),
                     xcb_send_event_checked(connection_->get(), 0, window_, XCB_EVENT_MASK_NO_EVENT,
                                            reinterpret_cast<const char*>(&event)));
    } else if (wm.supports(atoms.net_close_window)) {
        send_to_root(*connection_, window_, atoms.net_close_window, XCB_CURRENT_TIME, kPager);
    }
    connection_->flush();
}

// A window on another desktop is brought there first, as a pager does.
// NOTE: openbox otherwise only marks such a window as demanding attention.
void WindowX11::to_foreground() {
    const auto& atoms = connection_->atoms();
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    WmProbe probe(*connection_);
    DesktopQuery desktops(*connection_, window_);
    pass_gate(*connection_, gate.answer());
    const auto& wm = probe.read();
    if (wm.active) {
        show_desktop_of(*connection_, desktops, wm);
        if (wm.supports(atoms.net_active_window))
            send_to_root(*connection_, window_, atoms.net_active_window, kPager, XCB_CURRENT_TIME);
        restack(*connection_, window_, wm, kStackAbove);
    } else {
        map(*connection_, window_);
        configure(*connection_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &kStackAbove);
        ignore_error(connection_->get(),
                     xcb_set_input_focus_checked(connection_->get(), XCB_INPUT_FOCUS_PARENT, window_,
                                                 XCB_CURRENT_TIME));
    }
    connection_->flush();
}

void WindowX11::set_always_on_top(bool on_top) {
    const auto& wm = open_action(*connection_, window_);
    const auto& atoms = connection_->atoms();
    if (!wm.supports(atoms.net_wm_state_above))
        refuse(*connection_, wm, "keep a window above the others", "_NET_WM_STATE_ABOVE");
    std::uint32_t action = on_top ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE;
    send_to_root(*connection_, window_, atoms.net_wm_state, action, atoms.net_wm_state_above,
                 XCB_NONE, kPager);
    connection_->flush();
}

void WindowX11::to_background() {
    const auto& wm = open_action(*connection_, window_);
    restack(*connection_, window_, wm, kStackBelow);
    connection_->flush();
}

}  // namespace velvane::x11
