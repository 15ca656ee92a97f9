// Opening the display, learning its extensions, and telling a broken connection apart.
#include "x11/connection.hpp"

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include <xcb/composite.h>
#include <xcb/res.h>
#include <xcb/shm.h>

#include "core/exceptions.hpp"

namespace velvane::x11 {
namespace {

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
    return name && *name ? std::string("\"") + name + "\"" : "(DISPLAY is not set)";
}

const xcb_screen_t* screen_of(const xcb_setup_t* setup, int number) {
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; screens.rem > 0 && i < number; ++i) xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data : nullptr;
}

}  // namespace

Connection::Connection() {
    int screen_number = 0;
    connection_ = xcb_connect(nullptr, &screen_number);
    if (int code = xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        throw std::runtime_error("velvane cannot open the X display " + display_name() + ": " +
                                 reason_of(code));
    }
    screen_ = screen_of(xcb_get_setup(connection_), screen_number);
    try {
        if (!screen_) throw std::runtime_error("velvane cannot open the X display " + display_name() +
                                               ": " + reason_of(XCB_CONN_CLOSED_INVALID_SCREEN));
        query_extensions();
    } catch (...) {
        xcb_disconnect(connection_);
        throw;
    }
}

Connection::~Connection() { xcb_disconnect(connection_); }

void Connection::query_extensions() {
    xcb_prefetch_extension_data(connection_, &xcb_composite_id);
    xcb_prefetch_extension_data(connection_, &xcb_shm_id);
    xcb_prefetch_extension_data(connection_, &xcb_res_id);
    atoms_ = intern_atoms(connection_);
    auto present = [this](xcb_extension_t* id) {
        const auto* data = xcb_get_extension_data(connection_, id);
        return data && data->present;
    };
    bool composite = present(&xcb_composite_id), shm = present(&xcb_shm_id),
         resource = present(&xcb_res_id);
    check();
    // Versions are negotiated before any other request of an extension, in one batch.
    std::optional<Request<xcb_composite_query_version_reply_t, xcb_composite_query_version_cookie_t>>
        composite_version;
    std::optional<Request<xcb_shm_query_version_reply_t, xcb_shm_query_version_cookie_t>> shm_version;
    std::optional<Request<xcb_res_query_version_reply_t, xcb_res_query_version_cookie_t>>
        resource_version;
    if (composite)
        composite_version.emplace(connection_, xcb_composite_query_version(connection_, 0, 4),
                                  xcb_composite_query_version_reply);
    if (shm) shm_version.emplace(connection_, xcb_shm_query_version(connection_), xcb_shm_query_version_reply);
    if (resource)
        resource_version.emplace(connection_, xcb_res_query_version(connection_, 1, 2),
                                 xcb_res_query_version_reply);
    if (composite_version) {
        auto reply = tolerate(*this, composite_version->answer());
        extensions_.composite = reply && (reply->major_version > 0 || reply->minor_version >= 2);
    }
    if (shm_version) extensions_.shm = tolerate(*this, shm_version->answer()) != nullptr;
    if (resource_version) {
        auto reply = tolerate(*this, resource_version->answer());
        extensions_.resource =
            reply && (reply->server_major > 1 || (reply->server_major == 1 && reply->server_minor >= 2));
    }
}

void Connection::check() const {
    if (xcb_connection_has_error(connection_)) throw_lost();
}

void Connection::throw_lost() const {
    throw std::runtime_error("velvane lost its connection to the X server: " +
                             reason_of(xcb_connection_has_error(connection_)));
}

void Connection::flush() const {
    if (xcb_flush(connection_) <= 0) throw_lost();
}

void Connection::redirect_windows() {
    if (redirected_ || !extensions_.composite) return;
    // NOTE: automatic redirection may share the windows with a compositing manager's
    // manual one, so its error, if any, is of no interest.
    VoidRequest(connection_, xcb_composite_redirect_subwindows_checked(
                                 connection_, root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC));
    redirected_ = true;
}

bool is_gone(const xcb_generic_error_t* error) noexcept {
    return error && (error->error_code == XCB_WINDOW || error->error_code == XCB_DRAWABLE);
}

void throw_gone() {
    throw core::exceptions::WindowDoesNotValidException("Window does not valid");
}

}  // namespace velvane::x11
