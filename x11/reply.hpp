// Owners for xcb replies and errors, and pending requests that are answered or discarded.
#pragma once

#include <cstdlib>
#include <memory>
#include <utility>

#include <xcb/xcb.h>

namespace velvane::x11 {

class Connection;

// Waits, bounded, for the answer to request `sequence` (connection.hpp); on a timeout it
// throws and leaves the request unread.
void await_answer(const Connection& connection, unsigned int sequence, void** reply,
                  xcb_generic_error_t** error, const char* what);
// The error of a checked request without a reply, one round trip: waits, bounded, for an
// answer sent after it.
xcb_generic_error_t* await_void(const Connection& connection, unsigned int sequence);
xcb_connection_t* raw_connection(const Connection& connection) noexcept;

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
// (an exception left the batch early, or the server did not answer in time) has its answer
// discarded, so xcb keeps nothing and no later request is answered with it.
template <class T, class Cookie>
class Request {
public:
    // The reply function only names the reply's type: the answer is awaited with a deadline.
    using ReplyFunction = T* (*)(xcb_connection_t*, Cookie, xcb_generic_error_t**);

    Request(const Connection& connection, Cookie cookie, ReplyFunction,
            const char* what = "a reply") noexcept
        : connection_(&connection), cookie_(cookie), what_(what), pending_(true) {}
    Request(Request&& other) noexcept
        : connection_(other.connection_),
          cookie_(other.cookie_),
          what_(other.what_),
          pending_(std::exchange(other.pending_, false)) {}
    Request& operator=(Request&&) = delete;
    Request(const Request&) = delete;
    ~Request() {
        if (pending_) xcb_discard_reply(raw_connection(*connection_), cookie_.sequence);
    }

    Answer<T> answer() {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        await_answer(*connection_, cookie_.sequence, &reply, &error, what_);
        pending_ = false;
        return {Reply<T>(static_cast<T*>(reply)), Error(error)};
    }

private:
    const Connection* connection_;
    Cookie cookie_;
    const char* what_;
    bool pending_;
};

template <class T, class Cookie>
Request<T, Cookie> request(const Connection& connection, Cookie cookie,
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
    VoidRequest(const Connection& connection, xcb_void_cookie_t cookie) noexcept
        : connection_(&connection), cookie_(cookie), pending_(true) {}
    VoidRequest(VoidRequest&& other) noexcept
        : connection_(other.connection_),
          cookie_(other.cookie_),
          pending_(std::exchange(other.pending_, false)) {}
    VoidRequest& operator=(VoidRequest&&) = delete;
    VoidRequest(const VoidRequest&) = delete;
    ~VoidRequest() {
        if (pending_) xcb_discard_reply(raw_connection(*connection_), cookie_.sequence);
    }

    Error check() {
        Error error(await_void(*connection_, cookie_.sequence));
        pending_ = false;
        return error;
    }

private:
    const Connection* connection_;
    xcb_void_cookie_t cookie_;
    bool pending_;
};

}  // namespace velvane::x11
