// WindowX11 queries: each behind the validity gate, each one round trip unless it says otherwise.
#include <algorithm>
#include <limits>
#include <vector>

#include <xcb/xcb_icccm.h>

#include "core/geometry.hpp"
#include "x11/class_name.hpp"
#include "x11/desktop.hpp"
#include "x11/focus.hpp"
#include "x11/hidden.hpp"
#include "x11/property.hpp"
#include "x11/frame.hpp"
#include "x11/queries.hpp"
#include "x11/refusal.hpp"
#include "x11/window.hpp"
#include "x11/wm.hpp"

namespace velvane::x11 {
namespace {

constexpr std::int64_t kLargestSide = std::numeric_limits<int>::max();
// WM_CLASS is two short names; a title's room is more than any client gives them.
constexpr std::uint32_t kClassWords = 16384;

std::int64_t limited(std::int64_t hint, std::int64_t decoration, std::int64_t otherwise) {
    return hint > 0 ? std::min(hint + decoration, kLargestSide) : otherwise;
}

bool has(const std::vector<xcb_atom_t>& states, xcb_atom_t atom) {
    return std::find(states.begin(), states.end(), atom) != states.end();
}

// The window's _NET_WM_STATE and what the window manager supports, in one round trip.
struct NetWmState {
    const WmSupport& wm;
    std::vector<xcb_atom_t> states;
};

NetWmState read_net_wm_state(Connection& connection, xcb_window_t window) {
    connection.check();
    auto gate = get_attributes(connection, window);
    WmProbe probe(connection);
    auto states = get_property(connection, window, connection.atoms().net_wm_state, kStateWords);
    pass_gate(connection, gate.answer());
    const auto& wm = probe.read();
    return {wm, items32(view_of(expect(connection, states.answer()).get()), XCB_ATOM_ATOM)};
}

}  // namespace

// As the capture tells it (x11/hidden.cpp): on the desktop shown, a window is minimised when
// it is iconic; on another desktop, which some window managers mark iconic as well, when the
// window manager also marks it hidden.
bool WindowX11::is_minimized() const {
    connection_->check();
    const auto& atoms = connection_->atoms();
    auto gate = get_attributes(*connection_, window_);
    WmProbe probe(*connection_);
    auto wm_state = get_property(*connection_, window_, atoms.wm_state, 2);
    auto net_wm_state = get_property(*connection_, window_, atoms.net_wm_state, kStateWords);
    DesktopQuery desktop(*connection_, window_);
    pass_gate(*connection_, gate.answer());
    const auto& wm = probe.read();
    auto state = first32(view_of(expect(*connection_, wm_state.answer()).get()), atoms.wm_state);
    auto states =
        items32(view_of(expect(*connection_, net_wm_state.answer()).get()), XCB_ATOM_ATOM);
    auto desktops = desktop.read(*connection_);
    if (wm.active && desktops.elsewhere()) return has(states, atoms.net_wm_state_hidden);
    return state == XCB_ICCCM_WM_STATE_ICONIC;
}

bool WindowX11::is_maximized() const {
    const auto& atoms = connection_->atoms();
    auto answer = read_net_wm_state(*connection_, window_);
    if (!answer.wm.supports(atoms.net_wm_state_maximized_vert) ||
        !answer.wm.supports(atoms.net_wm_state_maximized_horz))
        refuse(*connection_, answer.wm, "tell whether a window is maximised",
               "_NET_WM_STATE_MAXIMIZED_VERT and _NET_WM_STATE_MAXIMIZED_HORZ");
    return has(answer.states, atoms.net_wm_state_maximized_vert) &&
           has(answer.states, atoms.net_wm_state_maximized_horz);
}

bool WindowX11::is_always_on_top() const {
    const auto& atoms = connection_->atoms();
    auto answer = read_net_wm_state(*connection_, window_);
    if (!answer.wm.supports(atoms.net_wm_state_above))
        refuse(*connection_, answer.wm, "tell whether a window is kept above the others",
               "_NET_WM_STATE_ABOVE");
    return has(answer.states, atoms.net_wm_state_above);
}

// Where the window manager keeps no _NET_ACTIVE_WINDOW, a round trip more a level of the tree
// between the focus and its client.
bool WindowX11::is_active() const {
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    ActiveQuery active(*connection_);
    pass_gate(*connection_, gate.answer());
    return active.read(*connection_) == window_;
}

std::string WindowX11::get_class_name() const {
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    auto wm_class = get_property(*connection_, window_, XCB_ATOM_WM_CLASS, kClassWords);
    pass_gate(*connection_, gate.answer());
    auto reply = expect(*connection_, wm_class.answer());
    return class_name(view_of(reply.get()), connection_->atoms().utf8_string);
}

std::unique_ptr<bool> WindowX11::is_valid() const {
    connection_->check();
    auto answer = get_attributes(*connection_, window_).answer();
    if (answer.error) return std::make_unique<bool>(!is_gone(answer.error.get()));
    if (!answer.reply) connection_->throw_lost();
    return std::make_unique<bool>(true);
}

std::unique_ptr<std::string> WindowX11::get_title() const {
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    TitleQuery title(*connection_, window_);
    pass_gate(*connection_, gate.answer());
    return std::make_unique<std::string>(title.read(*connection_));
}

std::unique_ptr<int> WindowX11::get_process_id() const {
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    PidQuery pid(*connection_, window_);
    pass_gate(*connection_, gate.answer());
    return std::make_unique<int>(pid.read(*connection_));
}

// No gate: TranslateCoordinates accepts only a window that exists, so the query itself
// raises for a vanished window as the gate would, one request fewer on the hottest path.
Rect WindowX11::outer_rect() const {
    connection_->check();
    FrameQuery frame(*connection_, window_, frames_);
    return frame.read(*connection_);
}

std::unique_ptr<core::Size> WindowX11::get_size() const {
    Rect rect = outer_rect();
    return std::make_unique<core::Size>(to_int(rect.right - rect.left), to_int(rect.bottom - rect.top));
}

std::unique_ptr<core::QuadPoints> WindowX11::get_points() {
    Rect rect = outer_rect();
    int left = to_int(rect.left), top = to_int(rect.top);
    int right = to_int(rect.right), bottom = to_int(rect.bottom);
    return std::make_unique<core::QuadPoints>(core::Point(left, top), core::Point(right, top),
                                              core::Point(right, bottom), core::Point(left, bottom));
}

SizeLimits WindowX11::outer_limits() {
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    FrameQuery frame(*connection_, window_, frames_);
    auto hints = get_property(*connection_, window_, XCB_ATOM_WM_NORMAL_HINTS, 18);
    pass_gate(*connection_, gate.answer());
    frame.read(*connection_);
    auto limits = size_limits(view_of(expect(*connection_, hints.answer()).get()));
    const auto& decoration = frame.decoration();
    std::int64_t across = decoration.left + decoration.right;
    std::int64_t down = decoration.top + decoration.bottom;
    return {limited(limits.min_width, across, 1), limited(limits.min_height, down, 1),
            limited(limits.max_width, across, kLargestSide),
            limited(limits.max_height, down, kLargestSide)};
}

std::unique_ptr<core::Size> WindowX11::get_min_size() {
    auto limits = outer_limits();
    return std::make_unique<core::Size>(to_int(limits.min_width), to_int(limits.min_height));
}

std::unique_ptr<core::Size> WindowX11::get_max_size() {
    auto limits = outer_limits();
    return std::make_unique<core::Size>(to_int(limits.max_width), to_int(limits.max_height));
}

}  // namespace velvane::x11
