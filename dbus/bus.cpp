// Connecting to a bus, calls bounded by a deadline, and serving the objects exported on it.
#include "dbus/bus.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace velvane::dbus {
namespace {

// Runs a D-Bus connection against absolute deadlines. Bus::session picks an address, Bus::at
// starts a client on it, and the constructor pumps process_once until the connection has its
// unique name. The same pump drives serve_until, while Bus::call leaves the waiting to
// sd_bus_call. Incoming calls reach ExportedObject::dispatch from within sd-bus's processing, so
// handlers run on the thread that pumps the bus. Failures surface as exceptions, which separate a
// lost connection, a missed deadline and an error reply.
std::uint64_t microseconds_until(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    // sd-bus reads 0 as "its default timeout": a call past its deadline waits a microsecond.
    return left.count() > 0 ? static_cast<std::uint64_t>(left.count()) : 1;
}

// Takes a positive errno, so callers negate sd-bus's result first.
[[noreturn]] void throw_lost(int error) {
    throw std::runtime_error(std::string("velvane lost its connection to the D-Bus session bus: ") +
                             std::strerror(error));
}

// Returns a started connection that the caller owns. No owner object holds `bus` yet, so each step
// runs only if the one before succeeded, and the single failure branch drops the reference before
// throwing.
sd_bus* new_client(const std::string& address) {
    sd_bus* bus = nullptr;
    check(sd_bus_new(&bus), "creating a D-Bus connection");
    int result = sd_bus_set_address(bus, address.c_str());
    // Marks the other end as a bus daemon instead of a direct peer, which makes sd_bus_start send
    // Hello.
    if (result >= 0) result = sd_bus_set_bus_client(bus, 1);
    if (result >= 0) result = sd_bus_start(bus);
    if (result < 0) {
        sd_bus_unref(bus);
        throw std::runtime_error("velvane cannot connect to the D-Bus bus at \"" + address +
                                 "\": " + std::strerror(-result));
    }
    return bus;
}

bool is_disconnection(int error) {
    return error == ECONNRESET || error == ENOTCONN || error == EPIPE || error == ESHUTDOWN;
}

// What sd-bus returned while sending or waiting: the connection gone, or velvane's own fault.
[[noreturn]] void throw_failure(sd_bus* bus, int error, const std::string& what) {
    if (is_disconnection(error) || sd_bus_is_open(bus) <= 0) throw_lost(error);
    throw LocalError(what + ": " + std::strerror(error));
}

// "<member> to <destination>", read before sending seals the message.
std::string describe(sd_bus_message* call) {
    const char* member = sd_bus_message_get_member(call);
    const char* destination = sd_bus_message_get_destination(call);
    return std::string(member ? member : "a call") + " to " + (destination ? destination : "the bus");
}

// The one message that answers a pending call, recorded by sd-bus's callback.
int record_reply(sd_bus_message* reply, void* slot, sd_bus_error*) noexcept {
    *static_cast<Message*>(slot) = Message(sd_bus_message_ref(reply));
    return 1;
}

struct SlotUnref {
    void operator()(sd_bus_slot* slot) const noexcept { sd_bus_slot_unref(slot); }
};

// An error reply that came over the bus (the peer's, or the bus daemon's on its behalf), or
// sd-bus's own NoReply at the deadline. NOTE: that NoReply is told from the daemon's, which
// says the peer left without answering, by the clock: sd-bus's timer is the call's deadline,
// so it can fire only once the deadline has passed.
[[noreturn]] void throw_error_reply(const Message& reply, const std::string& what, bool before_deadline) {
    const sd_bus_error* error = sd_bus_message_get_error(reply.get());
    const std::string name = error && error->name ? error->name : "";
    const std::string reason = error && error->message ? error->message : "";
    if (name == SD_BUS_ERROR_NO_REPLY && before_deadline)
        throw PeerLeftError(what + " had no answer: it left the bus (" + name + ")");
    if (name == SD_BUS_ERROR_NO_REPLY) throw TimeoutError(what + " had no answer within its deadline");
    if (name == SD_BUS_ERROR_DISCONNECTED) throw_lost(ECONNRESET);
    throw CallError(name, reason, what + " failed: " + name + (reason.empty() ? "" : ": " + reason));
}

}  // namespace

Bus Bus::session(Clock::time_point deadline) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return at(address, deadline);
    // Without the variable, a session bus still answers at the runtime folder's "bus" socket.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        throw std::runtime_error(
            "velvane finds no D-Bus session bus: neither DBUS_SESSION_BUS_ADDRESS nor "
            "XDG_RUNTIME_DIR is set");
    // With XDG_RUNTIME_DIR at /run/user/1000 this gives "unix:path=/run/user/1000/bus".
    return at(std::string("unix:path=") + runtime + "/bus", deadline);
}

Bus Bus::at(const std::string& address, Clock::time_point deadline) {
    return Bus(new_client(address), deadline);
}

// bus_ owns the connection before the loop starts, so an exception thrown below still closes it.
Bus::Bus(sd_bus* started, Clock::time_point deadline) : bus_(started) {
    // sd_bus_start only sends Hello; the bus is ready once its answer, the unique name, is in.
    while (true) {
        int ready = sd_bus_is_ready(bus_.get());
        if (ready < 0) throw_lost(-ready);
        if (ready > 0) break;
        if (!process_once(deadline))
            throw TimeoutError("the D-Bus session bus did not greet velvane in time");
    }
    const char* name = nullptr;
    check(sd_bus_get_unique_name(bus_.get(), &name), "reading this connection's unique name");
    unique_name_ = name;
}

// A move hands over the sd_bus pointer itself, so objects exported on the connection stay
// registered.
Bus::Bus(Bus&&) noexcept = default;
Bus& Bus::operator=(Bus&&) noexcept = default;
Bus::~Bus() = default;

bool Bus::process_once(Clock::time_point deadline) const {
    // The clock first: a peer that keeps sending must not hold the wait past its deadline.
    if (Clock::now() >= deadline) return false;
    int processed = sd_bus_process(bus_.get(), nullptr);
    if (processed < 0) throw_failure(bus_.get(), -processed, "velvane's D-Bus connection failed");
    if (processed > 0) return true;
    int waited = sd_bus_wait(bus_.get(), microseconds_until(deadline));
    if (waited < 0 && waited != -EINTR) throw_failure(bus_.get(), -waited, "velvane's D-Bus connection failed");
    return true;
}

Message Bus::method_call(const Target& target, const char* member) const {
    sd_bus_message* call = nullptr;
    check(sd_bus_message_new_method_call(bus_.get(), &call, target.destination.c_str(),
                                         target.path.c_str(), target.interface.c_str(), member),
          "creating a D-Bus method call");
    return Message(call);
}

Message Bus::call(Message& call, Clock::time_point deadline) const {
    const std::string what = describe(call.get());
    // sd_bus_call_async sends a call that wants no reply as it is, and nothing would end the wait.
    if (sd_bus_message_is_method_call(call.get(), nullptr, nullptr) <= 0 ||
        sd_bus_message_get_expect_reply(call.get()) <= 0)
        throw LocalError("velvane could not send " + what + ": " + std::strerror(EINVAL) +
                         " (it is no call that wants a reply)");
    Message reply;
    sd_bus_slot* slot = nullptr;
    int sent = sd_bus_call_async(bus_.get(), &slot, call.get(), &record_reply, &reply,
                                 microseconds_until(deadline));
    if (sent < 0) throw_failure(bus_.get(), -sent, "velvane could not send " + what);
    // Dropping the slot on any way out forgets the call: a late reply is then discarded.
    std::unique_ptr<sd_bus_slot, SlotUnref> pending(slot);
    while (!reply)
        if (!process_once(deadline)) throw TimeoutError(what + " had no answer within its deadline");
    if (!sd_bus_message_is_method_error(reply.get(), nullptr)) return reply;
    // sd-bus answers the calls it still waits for itself when the connection ends.
    if (sd_bus_is_open(bus_.get()) <= 0) throw_lost(ECONNRESET);
    throw_error_reply(reply, what, Clock::now() < deadline);
}

// Asks `done` before any processing, so a condition that already holds returns at once, and asks
// again when the deadline ends the loop.
bool Bus::serve_until(const std::function<bool()>& done, Clock::time_point deadline) const {
    while (!done())
        if (!process_once(deadline)) return done();
    return true;
}

std::string Bus::owner_of(const std::string& name, Clock::time_point deadline) const {
    auto call = method_call({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus"},
                            "GetNameOwner");
    call.append("s", name.c_str());
    try {
        // The local message `call` hides the method of that name, hence `this->`.
        auto reply = this->call(call, deadline);
        return reply.read_string();
    } catch (const CallError& error) {
        // This error is a normal answer, "nobody"; other error replies, timeouts and a lost bus
        // still reach the caller.
        if (error.name() == "org.freedesktop.DBus.Error.NameHasNoOwner") return "";
        throw;
    }
}

int Bus::owner_process(const std::string& name, Clock::time_point deadline) const {
    auto call = method_call({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus"},
                            "GetConnectionUnixProcessID");
    call.append("s", name.c_str());
    try {
        auto reply = this->call(call, deadline);
        std::uint32_t pid = 0;
        reply.read("u", &pid);
        return pid <= 0x7fffffff ? static_cast<int>(pid) : 0;
    } catch (const CallError& error) {
        if (error.name() == "org.freedesktop.DBus.Error.NameHasNoOwner") return 0;
        throw;
    }
}

ExportedObject::ExportedObject(const Bus& bus, const std::string& path, Handler handler)
    : path_(path), handler_(std::move(handler)) {
    // sd-bus keeps `this` for dispatch, so the object must stay at its address while the slot
    // lives.
    check(sd_bus_add_object(bus.get(), &slot_, path_.c_str(), &ExportedObject::dispatch, this),
          "exporting an object on the D-Bus connection");
}

ExportedObject::~ExportedObject() { sd_bus_slot_unref(slot_); }

int ExportedObject::dispatch(sd_bus_message* call, void* self, sd_bus_error* error) noexcept {
    // Returning 0 leaves the message unhandled for sd-bus to pass on; 1 below marks it as handled.
    if (!sd_bus_message_is_method_call(call, nullptr, nullptr)) return 0;
    // sd-bus only lends `call`, and Message drops a reference when destroyed, so one is taken here
    // first.
    Message message(sd_bus_message_ref(call));
    try {
        static_cast<ExportedObject*>(self)->handler_(message);
        return 1;
    } catch (const std::exception& failure) {
        // sd_bus_error_set returns a negative errno, and sd-bus then sends the filled error to the
        // caller as the reply.
        return sd_bus_error_set(error, "org.velvane.Error.Failed", failure.what());
    } catch (...) {
        return sd_bus_error_set(error, "org.velvane.Error.Failed", "unknown failure");
    }
}

void reply_string(Message& call, const std::string& value) {
    check(sd_bus_reply_method_return(call.get(), "s", value.c_str()), "answering a D-Bus call");
}

// Even without a value the caller needs a reply, or it would wait until its own timeout.
void reply_empty(Message& call) {
    check(sd_bus_reply_method_return(call.get(), ""), "answering a D-Bus call");
}

}  // namespace velvane::dbus
