// One connection to a message bus: bounded calls, and incoming calls served while waiting.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "dbus/message.hpp"

namespace velvane::dbus {

using Clock = std::chrono::steady_clock;

// Where a method call goes.
struct Target {
    std::string destination;
    std::string path;
    std::string interface;
};

class Bus {
public:
    // The user's session bus (DBUS_SESSION_BUS_ADDRESS), connected and greeted by `deadline`;
    // throws std::runtime_error saying there is no session bus, or that it did not answer.
    static Bus session(Clock::time_point deadline);
    // The bus at `address` (a private bus in the tests), the same way.
    static Bus at(const std::string& address, Clock::time_point deadline);

    Bus(Bus&&) noexcept;
    Bus& operator=(Bus&&) noexcept;
    ~Bus();

    sd_bus* get() const noexcept { return bus_.get(); }
    // This connection's unique name (":1.42"), which a peer calls back.
    const std::string& unique_name() const noexcept { return unique_name_; }

    Message method_call(const Target& target, const char* member) const;
    // Sends `call` and waits for its reply until `deadline`, however much else keeps arriving;
    // calls to objects exported on this connection that arrive meanwhile are served. An error
    // reply that came over the bus throws CallError, the peer's leaving before it answered
    // PeerLeftError, no reply by the deadline TimeoutError, a lost bus std::runtime_error, a
    // failure on this side (sd-bus would not send the call) LocalError.
    Message call(Message& call, Clock::time_point deadline) const;
    // Serves incoming messages until `done` holds; false when the deadline came first, also
    // while messages keep arriving. Throws std::runtime_error when the bus is lost.
    bool serve_until(const std::function<bool()>& done, Clock::time_point deadline) const;
    // The unique name that owns `name` now, "" when nobody does.
    std::string owner_of(const std::string& name, Clock::time_point deadline) const;
    // The process id of whoever owns `name` now, as the bus daemon saw it connect; 0 when
    // nobody owns it.
    int owner_process(const std::string& name, Clock::time_point deadline) const;

private:
    // NOTE: sd_bus_flush waits without a bound for a bus still authenticating (a daemon that
    // never greets), so the connection is closed without a flush; every call waits for its
    // reply, so nothing velvane sent is still queued then.
    struct Unref {
        void operator()(sd_bus* bus) const noexcept { sd_bus_close_unref(bus); }
    };
    Bus(sd_bus* started, Clock::time_point deadline);
    // One round of processing and waiting; false when the deadline passed.
    bool process_once(Clock::time_point deadline) const;

    std::unique_ptr<sd_bus, Unref> bus_;
    std::string unique_name_;
};

// An object exported on a Bus at `path`: every method call to that path goes to `handler`,
// which answers it (reply or error) through sd-bus. Calls are served only while the bus's
// owner waits in Bus::call or Bus::serve_until; a handler that throws answers the caller with
// an error instead of crossing sd-bus's C frames. Removed from the bus with the object.
class ExportedObject {
public:
    using Handler = std::function<void(Message& call)>;
    ExportedObject(const Bus& bus, const std::string& path, Handler handler);
    ~ExportedObject();
    ExportedObject(const ExportedObject&) = delete;
    ExportedObject& operator=(const ExportedObject&) = delete;

    const std::string& path() const noexcept { return path_; }

private:
    static int dispatch(sd_bus_message* call, void* self, sd_bus_error* error) noexcept;

    std::string path_;
    Handler handler_;
    sd_bus_slot* slot_ = nullptr;
};

// Answers `call` with `reply`'s arguments: one string (the common case of the channels).
void reply_string(Message& call, const std::string& value);
void reply_empty(Message& call);

}  // namespace velvane::dbus
