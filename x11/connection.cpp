// Opening the display, learning its extensions, and telling a broken connection apart.
#include "x11/connection.hpp"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

#include <xcb/xcbext.h>

#include "core/exceptions.hpp"
#include "x11/connect.hpp"

namespace velvane::x11 {
namespace {

// Carries one X connection from opening to the report of its loss. The constructor connects, finds
// the screen, sends the atom and extension requests and subscribes to root events, while the
// extension versions stay pending until extensions() first reads them. Drained events pass through
// note_event to the root tree; check() drains the queued ones after testing for a break. Failures
// are sorted at the end: a vanished window raises WindowDoesNotValidException, a dead connection
// std::runtime_error with its text from reason_of.
std::string reason_of(int code) {
    switch (code) {
        case XCB_CONN_ERROR: return "the socket to the server failed or was closed";
        case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "an extension the request needs is missing";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
        case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "a request was longer than the server accepts";
        case XCB_CONN_CLOSED_PARSE_ERR: return "the display name is missing or malformed";
        case XCB_CONN_CLOSED_INVALID_SCREEN: return "the server has no such screen";
        case XCB_CONN_CLOSED_FDPASSING_FAILED: return "passing a file descriptor failed";
        default: return "error " + std::to_string(code);
    }
}

std::string display_name() {
    const char* name = std::getenv("DISPLAY");
    // An empty DISPLAY is reported like an unset one.
    return name && *name ? std::string("\"") + name + "\"" : "(DISPLAY is not set)";
}

// Steps through the server's screens in order: with two screens, number 1 steps once and number 2
// runs out and gives null.
const xcb_screen_t* screen_of(const xcb_setup_t* setup, int number) {
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; screens.rem > 0 && i < number; ++i) xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data : nullptr;
}

}  // namespace

Connection::Connection()
    : display_(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""),
      connection_(connect_within(kAnswerTimeout, screen_number_)),
      shared_memory_(*this, connection_.get()) {
    if (!connection_)
        throw std::runtime_error(describe() + " did not answer within " +
                                 std::to_string(kAnswerTimeout.count()) + " ms (opening the display)");
    if (int code = xcb_connection_has_error(connection_.get()))
        throw std::runtime_error("velvane cannot open the X display " + display_name() + ": " +
                                 reason_of(code));
    screen_ = screen_of(xcb_get_setup(connection_.get()), screen_number_);
    if (!screen_)
        throw std::runtime_error("velvane cannot open the X display " + display_name() + ": " +
                                 reason_of(XCB_CONN_CLOSED_INVALID_SCREEN));
    ask_extensions();
    watch_root();
}

Connection::~Connection() = default;

// Before the first listing asks the tree, so that no change after it goes unheard. Event
// masks are each client's own: this takes nothing from the window manager.
void Connection::watch_root() {
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    ignore_error(get(), xcb_change_window_attributes_checked(get(), root(), XCB_CW_EVENT_MASK, &mask));
}

// Polling also reads the socket, so this picks up events that no reply has brought in; it stops at
// the first null without blocking.
void Connection::take_events() const {
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(get())}) note_event(*event);
}

// Takes only what xcb has already read into its queue and does no reading of its own, which keeps
// it cheap enough for every check().
void Connection::take_queued_events() const {
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_queued_event(get())}) note_event(*event);
}

// One round trip: the extensions' presence travels with the atoms; their versions are
// asked then and read when first needed.
void Connection::ask_extensions() {
    auto* c = connection_.get();
    xcb_prefetch_extension_data(c, &xcb_composite_id);
    xcb_prefetch_extension_data(c, &xcb_shm_id);
    xcb_prefetch_extension_data(c, &xcb_res_id);
    xcb_prefetch_extension_data(c, &xcb_damage_id);
    atoms_ = intern_atoms(*this);
    auto present = [c](xcb_extension_t* id) {
        const auto* data = xcb_get_extension_data(c, id);
        return data && data->present;
    };
    check();
    // Versions are negotiated before any other request of an extension.
    if (present(&xcb_composite_id))
        composite_version_.emplace(*this, xcb_composite_query_version(c, 0, 4),
                                   xcb_composite_query_version_reply);
    if (present(&xcb_shm_id)) shm_version_.emplace(*this, xcb_shm_query_version(c), xcb_shm_query_version_reply);
    if (present(&xcb_res_id))
        resource_version_.emplace(*this, xcb_res_query_version(c, 1, 2), xcb_res_query_version_reply);
    if (present(&xcb_damage_id))
        damage_version_.emplace(*this, xcb_damage_query_version(c, 1, 1), xcb_damage_query_version_reply);
}

const Extensions& Connection::extensions() const {
    if (!extensions_) read_extensions();
    return *extensions_;
}

// Each version read is noted at once, so that a server that stops answering halfway leaves
// the rest to be read by the next call.
void Connection::read_extensions() const {
    auto& found = found_;
    if (composite_version_) {
        auto reply = tolerate(*this, composite_version_->answer());
        found.composite = reply && (reply->major_version > 0 || reply->minor_version >= 2);
        composite_version_.reset();
    }
    if (shm_version_) {
        found.shm = tolerate(*this, shm_version_->answer()) != nullptr;
        shm_version_.reset();
    }
    if (resource_version_) {
        auto reply = tolerate(*this, resource_version_->answer());
        found.resource =
            reply && (reply->server_major > 1 || (reply->server_major == 1 && reply->server_minor >= 2));
        resource_version_.reset();
    }
    if (damage_version_) {
        auto reply = tolerate(*this, damage_version_->answer());
        found.damage = reply && (reply->major_version > 1 ||
                                 (reply->major_version == 1 && reply->minor_version >= 1));
        found.damage_event = xcb_get_extension_data(get(), &xcb_damage_id)->first_event;
        damage_version_.reset();
    }
    extensions_ = found;
}

std::string Connection::describe() const {
    return display_.empty() ? "the X server" : "the X server " + display_;
}

// Also reads what replies have brought along, so that events never pile up between listings.
// A server behind on an earlier call gets nothing more to read until it has caught up.
void Connection::check() const {
    if (xcb_connection_has_error(connection_.get())) throw_lost();
    if (catching_up_) {
        catching_up_->answer();
        catching_up_.reset();
    }
    take_queued_events();
}

// NOTE: xcb_poll_for_reply neither flushes nor blocks; xcb's own waits have no deadline.
void Connection::await(unsigned int sequence, void** reply, xcb_generic_error_t** error,
                       const char* what) const {
    auto* c = connection_.get();
    flush();
    auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    pollfd socket{xcb_get_file_descriptor(c), POLLIN, 0};
    while (!xcb_poll_for_reply(c, sequence, reply, error)) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) fall_behind(what);
        socket.revents = 0;
        // An interrupted wait (a signal such as Ctrl-C) waits on: the deadline bounds it.
        if (poll(&socket, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) throw_lost();
    }
}

// The requests sent stay queued in the server, and their answers are discarded as they come;
// one more request tells when it has answered them all.
void Connection::fall_behind(const char* what) const {
    if (!catching_up_) {
        auto* c = connection_.get();
        catching_up_.emplace(*this, xcb_get_input_focus(c), xcb_get_input_focus_reply,
                             "the requests of an earlier call");
    }
    throw std::runtime_error(describe() + " did not answer within " +
                             std::to_string(kAnswerTimeout.count()) + " ms (" + what + ")");
}

void Connection::throw_lost() const {
    throw std::runtime_error("velvane lost its connection to the X server: " +
                             reason_of(xcb_connection_has_error(connection_.get())));
}

void Connection::flush() const {
    // xcb_flush returns a positive number on success, so zero and below both count as a lost
    // connection.
    if (xcb_flush(connection_.get()) <= 0) throw_lost();
}

// NOTE: Xvfb and Xorg crash (in miValidateTree) when a window wider or taller than a pixmap
// is redirected; one that grows that large once redirected leaves them running.
bool Connection::redirect_windows() {
    if (redirected_) return true;
    if (!extensions().composite || !top_levels_fit_pixmaps()) return false;
    // NOTE: automatic redirection may share the windows with a compositing manager's
    // manual one, so its error, if any, is of no interest.
    ignore_error(get(), xcb_composite_redirect_subwindows_checked(get(), root(),
                                                                  XCB_COMPOSITE_REDIRECT_AUTOMATIC));
    redirected_ = true;
    return true;
}

void Connection::redirect_window(xcb_window_t window) const {
    ignore_error(get(), xcb_composite_redirect_window_checked(get(), window,
                                                              XCB_COMPOSITE_REDIRECT_AUTOMATIC));
}

// Two round trips: the root's children, then their sizes.
bool Connection::top_levels_fit_pixmaps() const {
    auto tree = tolerate(*this, request(*this, xcb_query_tree(get(), root()), xcb_query_tree_reply).answer());
    if (!tree) return false;
    const auto* children = xcb_query_tree_children(tree.get());
    std::vector<Request<xcb_get_geometry_reply_t, xcb_get_geometry_cookie_t>> sizes;
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        sizes.push_back(request(*this, xcb_get_geometry(get(), children[i]), xcb_get_geometry_reply));
    bool fit = true;
    for (auto& size : sizes) {
        auto geometry = tolerate(*this, size.answer());
        if (geometry && (geometry->width + 2 * geometry->border_width > kLargestPixmapSide ||
                         geometry->height + 2 * geometry->border_width > kLargestPixmapSide))
            fit = false;
    }
    return fit;
}

void await_answer(const Connection& connection, unsigned int sequence, void** reply,
                  xcb_generic_error_t** error, const char* what) {
    connection.await(sequence, reply, error, what);
}

// Known answered once an answer to a later request has come, as xcb_request_check does.
xcb_generic_error_t* await_void(const Connection& connection, unsigned int sequence) {
    auto* c = connection.get();
    request(connection, xcb_get_input_focus(c), xcb_get_input_focus_reply).answer();
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    xcb_poll_for_reply(c, sequence, &reply, &error);
    std::free(reply);
    return error;
}

xcb_connection_t* raw_connection(const Connection& connection) noexcept { return connection.get(); }

bool is_gone(const xcb_generic_error_t* error) noexcept {
    // Requests that accept any drawable report a vanished window as a bad drawable, so both codes
    // count. A null error means not gone.
    return error && (error->error_code == XCB_WINDOW || error->error_code == XCB_DRAWABLE);
}

void throw_gone() {
    throw core::exceptions::WindowDoesNotValidException("Window does not valid");
}

Reply<xcb_get_window_attributes_reply_t> pass_gate(const Connection& connection,
                                                   Answer<xcb_get_window_attributes_reply_t> gate) {
    auto attributes = expect(connection, std::move(gate));
    // expect has already thrown for a vanished window or a broken connection. Any other error ends
    // here and is treated as gone too, so callers can use the returned attributes without a null
    // test.
    if (!attributes) throw_gone();
    return attributes;
}

}  // namespace velvane::x11
