// Owned sd-bus messages and errors, and the check every sd-bus return code goes through.
#pragma once

#include <systemd/sd-bus.h>

#include <stdexcept>
#include <string>

namespace velvane::dbus {

// A D-Bus error reply, with the error's name kept (org.freedesktop.DBus.Error.ServiceUnknown,
// or a peer's own) so that a caller can tell a refusal from a fault, and the reply's own text
// (`reason`), which a caller puts in its own words.
class CallError : public std::runtime_error {
public:
    CallError(std::string name, std::string reason, const std::string& message)
        : std::runtime_error(message), name_(std::move(name)), reason_(std::move(reason)) {}
    const std::string& name() const noexcept { return name_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string name_;
    std::string reason_;
};

// No reply came before the call's deadline.
class TimeoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The peer left the bus (quit, crashed, or closed its connection) before answering: the bus
// daemon said so with NoReply, before the deadline. NOTE: a TimeoutError too, so that a caller
// that tells a leaving peer by its own means (an early timeout, the name's new owner) goes on
// doing so; catch this first to say what happened.
class PeerLeftError : public TimeoutError {
public:
    using TimeoutError::TimeoutError;
};

// A call that failed on velvane's side of the connection (sd-bus would not send it, or ran out
// of memory): nothing came from the peer, whatever standard name sd-bus gives the errno.
class LocalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws std::runtime_error "<what>: <strerror>" when an sd-bus call returned a negative errno.
int check(int result, const char* what);

// An sd_bus_message reference, released with the object.
class Message {
public:
    Message() = default;
    // Takes over a reference the caller owns.
    explicit Message(sd_bus_message* adopted) noexcept : message_(adopted) {}
    ~Message() { sd_bus_message_unref(message_); }
    Message(Message&& other) noexcept : message_(other.message_) { other.message_ = nullptr; }
    Message& operator=(Message&& other) noexcept;
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    sd_bus_message* get() const noexcept { return message_; }
    explicit operator bool() const noexcept { return message_ != nullptr; }
    // The sender's unique name, "" when the bus did not say.
    std::string sender() const;

    // Appends or reads arguments as sd_bus_message_append/_read do; throws on failure,
    // naming `what`.
    template <typename... Args>
    Message& append(const char* signature, Args... args) {
        check(sd_bus_message_append(message_, signature, args...), "appending to a D-Bus message");
        return *this;
    }
    template <typename... Args>
    void read(const char* signature, Args... args) {
        check(sd_bus_message_read(message_, signature, args...), "reading a D-Bus reply");
    }
    // One string argument: the message's next.
    std::string read_string();

private:
    sd_bus_message* message_ = nullptr;
};

// An sd_bus_error, freed with the object.
struct ErrorBuffer {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ErrorBuffer() = default;
    ~ErrorBuffer() { sd_bus_error_free(&error); }
    ErrorBuffer(const ErrorBuffer&) = delete;
    ErrorBuffer& operator=(const ErrorBuffer&) = delete;
};

}  // namespace velvane::dbus
