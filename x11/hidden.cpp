// Telling why a window is hidden from its properties, and bringing it out for a capture.
#include "x11/hidden.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>

#include <xcb/xcb_icccm.h>

#include "x11/desktop.hpp"
#include "x11/property.hpp"
#include "x11/requests.hpp"
#include "x11/window.hpp"
#include "x11/wm.hpp"

namespace velvane::x11 {
namespace {

constexpr auto kShowTimeout = std::chrono::seconds(1);
// Clients draw in several steps after they are exposed; this much quiet ends the drawing.
constexpr auto kSettle = std::chrono::milliseconds(100);
// Without DAMAGE nothing says when drawing starts or ends, so the blind wait must also cover a
// client slow to answer its first expose (seen at 100 ms on a loaded machine).
constexpr auto kBlindSettle = std::chrono::milliseconds(300);
constexpr auto kShowPoll = std::chrono::milliseconds(2);
constexpr std::uint32_t kClientWords = 65536;

[[noreturn]] void cannot_capture(const std::string& why) {
    throw std::runtime_error("velvane cannot capture the window: " + why);
}

bool has(const std::vector<std::uint32_t>& items, xcb_atom_t atom) {
    return std::find(items.begin(), items.end(), atom) != items.end();
}

void ask_desktop(const Connection& connection, xcb_window_t window, std::uint32_t desktop) noexcept {
    if (xcb_connection_has_error(connection.get())) return;
    send_to_root(connection, window, connection.atoms().net_wm_desktop, desktop, kPager);
    xcb_flush(connection.get());
}

// One round trip.
std::optional<HiddenWindow> read_hiding(Connection& connection, xcb_window_t window) {
    connection.check();
    const auto& atoms = connection.atoms();
    auto gate = get_attributes(connection, window);
    WmProbe wm(connection);
    auto wm_state = get_property(connection, window, atoms.wm_state, 2);
    auto net_wm_state = get_property(connection, window, atoms.net_wm_state, kStateWords);
    DesktopQuery desktop(connection, window);
    auto clients = get_property(connection, connection.root(), atoms.net_client_list, kClientWords);
    auto attributes = expect(connection, gate.answer());
    if (!attributes) throw_gone();
    bool managed = wm.read().active;
    auto state = first32(view_of(expect(connection, wm_state.answer()).get()), atoms.wm_state);
    auto states = items32(view_of(expect(connection, net_wm_state.answer()).get()), XCB_ATOM_ATOM);
    auto desktops = desktop.read(connection);
    auto managing = items32(view_of(tolerate(connection, clients.answer()).get()), XCB_ATOM_WINDOW);

    if (attributes->map_state == XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    HiddenWindow hidden;
    bool unmapped = attributes->map_state == XCB_MAP_STATE_UNMAPPED;
    // Without an EWMH window manager only the application maps and unmaps its window, but
    // for one that speaks ICCCM alone, which marks a window it iconified.
    if (!managed) {
        hidden.why = unmapped ? Hiding::withdrawn : Hiding::unexplained;
        if (state == XCB_ICCCM_WM_STATE_ICONIC) hidden = {Hiding::minimised, true, 0, 0};
        return hidden;
    }
    if (desktops.elsewhere()) {
        hidden = {Hiding::other_desktop, has(states, atoms.net_wm_state_hidden), *desktops.on,
                  *desktops.shown};
    } else if (state == XCB_ICCCM_WM_STATE_ICONIC) {
        hidden.why = Hiding::minimised;
        hidden.minimised = true;
    } else if (state == XCB_ICCCM_WM_STATE_NORMAL && has(states, atoms.net_wm_state_shaded)) {
        hidden.why = Hiding::shaded;
    } else if (unmapped) {
        // The window manager lists a window it is about to map, and one whose withdrawal
        // it has yet to learn; it lets go of a window its application withdrew.
        bool listed = std::find(managing.begin(), managing.end(), window) != managing.end();
        hidden.why = listed ? Hiding::changing : Hiding::withdrawn;
    }
    return hidden;
}

}  // namespace

std::optional<HiddenWindow> why_hidden(Connection& connection, xcb_window_t window) {
    auto deadline = DamageWatch::Clock::now() + kShowTimeout;
    for (;;) {
        auto hidden = read_hiding(connection, window);
        if (!hidden || (hidden->why != Hiding::changing && hidden->why != Hiding::withdrawn))
            return hidden;
        if (DamageWatch::Clock::now() >= deadline) {
            if (hidden->why == Hiding::changing) hidden->why = Hiding::unexplained;
            return hidden;
        }
        std::this_thread::sleep_for(kShowPoll);
    }
}

ShownForCapture::ShownForCapture(Connection& connection, xcb_window_t window, const HiddenWindow& hidden)
    : connection_(connection), window_(window), hidden_(hidden), start_(DamageWatch::Clock::now()) {
    if (hidden.why == Hiding::withdrawn)
        cannot_capture("its application does not show it (it has withdrawn the window)");
    if (hidden.why != Hiding::minimised && hidden.why != Hiding::other_desktop)
        cannot_capture("the window manager does not show it");
    // The window's own image must exist from its first drawing on.
    connection.redirect_windows();
    if (connection.extensions().damage) damage_.emplace(connection, window);
    if (hidden.why == Hiding::other_desktop)
        send_to_root(connection, window, connection.atoms().net_wm_desktop, hidden.shown, kPager);
    if (hidden.minimised)
        ignore_error(connection.get(), xcb_map_window_checked(connection.get(), window));
    connection.flush();
    if (damage_) damage_->check_created();
}

ShownForCapture::~ShownForCapture() { put_back(); }

void ShownForCapture::put_back() noexcept {
    damage_.reset();
    if (hidden_.minimised) ask_iconic(connection_, window_);
    if (hidden_.why == Hiding::other_desktop) ask_desktop(connection_, window_, hidden_.desktop);
    // The window manager acts on the requests in its own time; a lost connection or a window
    // gone meanwhile ends the wait, and so does the deadline: the requests stand either way.
    // A server that did not answer in time is not waited for again.
    if (connection_.lagging()) return;
    auto deadline = DamageWatch::Clock::now() + kShowTimeout;
    try {
        while (!is_put_back() && DamageWatch::Clock::now() < deadline)
            std::this_thread::sleep_for(kShowPoll);
    } catch (...) {
    }
}

// One round trip: hidden again, on its own desktop, and iconic where it was minimised.
bool ShownForCapture::is_put_back() const {
    connection_.check();
    const auto& atoms = connection_.atoms();
    auto gate = get_attributes(connection_, window_);
    auto wm_state = get_property(connection_, window_, atoms.wm_state, 2);
    DesktopQuery desktop(connection_, window_);
    auto attributes = expect(connection_, gate.answer());
    if (!attributes) throw_gone();
    auto state = first32(view_of(expect(connection_, wm_state.answer()).get()), atoms.wm_state);
    auto desktops = desktop.read(connection_);
    if (attributes->map_state == XCB_MAP_STATE_VIEWABLE) return false;
    if (hidden_.why == Hiding::other_desktop && desktops.on != hidden_.desktop) return false;
    return !hidden_.minimised || hidden_.why == Hiding::other_desktop ||
           state == XCB_ICCCM_WM_STATE_ICONIC;
}

bool ShownForCapture::is_viewable() const {
    auto attributes = expect(connection_, get_attributes(connection_, window_).answer());
    if (!attributes) throw_gone();
    return attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// With no report of drawing, a short fixed wait after the window shows is all there is.
void ShownForCapture::wait_without_damage(DamageWatch::Clock::time_point deadline) const {
    while (!is_viewable()) {
        if (DamageWatch::Clock::now() >= deadline) return;
        std::this_thread::sleep_for(kShowPoll);
    }
    std::this_thread::sleep_for(std::min<DamageWatch::Clock::duration>(
        kBlindSettle, std::max<DamageWatch::Clock::duration>(deadline - DamageWatch::Clock::now(), {})));
}

void ShownForCapture::wait_drawn() {
    auto deadline = start_ + kShowTimeout;
    if (damage_)
        damage_->wait_drawn(kSettle, deadline);
    else
        wait_without_damage(deadline);
    if (!is_viewable()) cannot_capture("the window manager did not show it within one second");
}

}  // namespace velvane::x11
