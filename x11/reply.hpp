// Owners for xcb replies and errors, and pending requests that are answered or discarded.
#pragma once

#include <cstdlib>
#include <memory>
#include <utility>

#include <xcb/xcb.h>

namespace velvane::x11 {

struct FreeDeleter {
    void operator()(void* memory) const noexcept { std::free(memory); }
};

template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;
using Error = std::unique_ptr<xcb_generic_error_t, FreeDeleter>;

// What the server said to one request: a reply, an error, or neither when the
// connection broke before the answer came.
template <class T>
struct Answer {
    Reply<T> reply;
    Error error;
};

// A request in flight. Its answer is read at most once; a request dropped unread
// (an exception left the batch early) has its answer discarded so xcb keeps nothing.
template <class T, class Cookie>
class Request {
public:
    using ReplyFunction = T* (*)(xcb_connection_t*, Cookie, xcb_generic_error_t**);

    Request(xcb_connection_t* connection, Cookie cookie, ReplyFunction function) noexcept
        : connection_(connection), cookie_(cookie), function_(function), pending_(true) {}
    Request(Request&& other) noexcept
        : connection_(other.connection_),
          cookie_(other.cookie_),
          function_(other.function_),
          pending_(std::exchange(other.pending_, false)) {}
    Request& operator=(Request&&) = delete;
    Request(const Request&) = delete;
    ~Request() {
        if (pending_) xcb_discard_reply(connection_, cookie_.sequence);
    }

    Answer<T> answer() {
        pending_ = false;
        xcb_generic_error_t* error = nullptr;
        Reply<T> reply(function_(connection_, cookie_, &error));
        return {std::move(reply), Error(error)};
    }

private:
    xcb_connection_t* connection_;
    Cookie cookie_;
    ReplyFunction function_;
    bool pending_;
};

template <class T, class Cookie>
Request<T, Cookie> request(xcb_connection_t* connection, Cookie cookie,
                           T* (*function)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
    return Request<T, Cookie>(connection, cookie, function);
}

// For a request sent checked that has no reply: lets its error, if any, go, so that it
// reaches neither the caller nor the event queue. An action that needs no answer uses it.
inline void ignore_error(xcb_connection_t* connection, xcb_void_cookie_t cookie) noexcept {
    xcb_discard_reply(connection, cookie.sequence);
}

// A checked request without a reply whose error the caller reads with check(); dropped
// unchecked, its error is ignored.
class VoidRequest {
public:
    VoidRequest(xcb_connection_t* connection, xcb_void_cookie_t cookie) noexcept
        : connection_(connection), cookie_(cookie), pending_(true) {}
    VoidRequest(VoidRequest&& other) noexcept
        : connection_(other.connection_),
          cookie_(other.cookie_),
          pending_(std::exchange(other.pending_, false)) {}
    VoidRequest& operator=(VoidRequest&&) = delete;
    VoidRequest(const VoidRequest&) = delete;
    ~VoidRequest() {
        if (pending_) xcb_discard_reply(connection_, cookie_.sequence);
    }

    Error check() {
        pending_ = false;
        return Error(xcb_request_check(connection_, cookie_));
    }

private:
    xcb_connection_t* connection_;
    xcb_void_cookie_t cookie_;
    bool pending_;
};

}  // namespace velvane::x11
