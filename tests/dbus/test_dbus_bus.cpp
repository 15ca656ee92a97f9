// The D-Bus plumbing against a private dbus-daemon: answers, error names kept, deadlines (also
// under a flood of other messages), a lost bus, no bus at all, a call sd-bus will not send, and
// exported objects served while their owner waits.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "dbus/bus.hpp"
#include "tests/support/flooding_bus.hpp"
#include "tests/support/private_bus.hpp"
#include "tests/support/served_peer.hpp"

namespace velvane::dbus {
namespace {

using testing_support::PrivateBus;
using namespace std::chrono_literals;

// Runs the bus wrapper against real connections: the fixture starts a private daemon for each
// test, a Peer serves one object from its own thread, and the test calls it over a second
// connection. Every wait takes a deadline made by the helper below, so a hang shows up as a
// failure and not as a stuck run. The DbusNoBus tests need no daemon and check how connecting
// fails.
Clock::time_point in(std::chrono::milliseconds budget) { return Clock::now() + budget; }

// A peer on its own thread with one object: "Echo" answers its string, "Fail" throws, "Mute"
// never answers.
class Peer {
public:
    explicit Peer(const std::string& address)
        : peer_(address, {},
                {{"/test", testing_support::by_member(
                               {{"Fail", [](Message&) -> void { throw std::runtime_error("the peer failed on purpose"); }},
                                {"Mute", [this](Message&) { held_ = true; }}},
                               [](Message& call) { reply_string(call, call.read_string()); })}}) {}
    const std::string& name() const { return peer_.name(); }
    // Whether a "Mute" call came (and is held unanswered).
    bool held() const { return held_; }
    // Closes the connection, as a peer that quits does, with any held call unanswered.
    void leave() { peer_.leave(); }

private:
    std::atomic<bool> held_{false};
    testing_support::ServedPeer peer_;
};

class DbusBus : public ::testing::Test {
protected:
    void SetUp() override {
        VELVANE_NEED("dbus-daemon");
        bus_.emplace();
    }
    // Only builds the call; the test sends it with a deadline of its own.
    Message call_peer(Bus& bus, const Peer& peer, const char* member) {
        auto call = bus.method_call({peer.name(), "/test", "org.velvane.Test"}, member);
        call.append("s", "hello");
        return call;
    }
    // Empty until SetUp has checked for the daemon's program. Each test has its own, so one test
    // can stop it without disturbing the others.
    std::optional<PrivateBus> bus_;
};

TEST_F(DbusBus, AnExportedObjectAnswersAndTheSenderIsKnown) {
    Peer peer(bus_->address());
    Bus bus = Bus::at(bus_->address(), in(5s));
    EXPECT_EQ(bus.unique_name().rfind(":", 0), 0u);
    auto call = call_peer(bus, peer, "Echo");
    auto reply = bus.call(call, in(5s));
    EXPECT_EQ(reply.sender(), peer.name());
    EXPECT_EQ(reply.read_string(), "hello");
    EXPECT_EQ(bus.owner_of("org.freedesktop.DBus", in(5s)), "org.freedesktop.DBus");
    EXPECT_EQ(bus.owner_of("org.velvane.Nobody", in(5s)), "");
    // The peer is a thread of this process; the daemon is a process of its own.
    EXPECT_EQ(bus.owner_process(peer.name(), in(5s)), getpid());
    EXPECT_NE(bus.owner_process("org.freedesktop.DBus", in(5s)), getpid());
    EXPECT_EQ(bus.owner_process("org.velvane.Nobody", in(5s)), 0);
}

TEST_F(DbusBus, ErrorRepliesKeepTheirName) {
    Peer peer(bus_->address());
    Bus bus = Bus::at(bus_->address(), in(5s));
    auto failing = call_peer(bus, peer, "Fail");
    try {
        bus.call(failing, in(5s));
        FAIL() << "a failing handler answered";
    } catch (const CallError& error) {
        EXPECT_EQ(error.name(), "org.velvane.Error.Failed");
        // The peer's own text apart, for a caller that words the failure itself.
        EXPECT_EQ(error.reason(), "the peer failed on purpose");
        EXPECT_NE(std::string(error.what()).find("the peer failed on purpose"), std::string::npos)
            << error.what();
    }
    auto nobody = bus.method_call({"org.velvane.Nobody", "/test", "org.velvane.Test"}, "Echo");
    try {
        bus.call(nobody, in(5s));
        FAIL() << "a call to nobody answered";
    } catch (const CallError& error) {
        EXPECT_EQ(error.name(), "org.freedesktop.DBus.Error.ServiceUnknown");
    }
}

TEST_F(DbusBus, APeerThatNeverAnswersEndsAtTheDeadline) {
    Peer peer(bus_->address());
    Bus bus = Bus::at(bus_->address(), in(5s));
    auto call = call_peer(bus, peer, "Mute");
    auto start = Clock::now();
    try {
        bus.call(call, in(300ms));
        ADD_FAILURE() << "a mute peer answered";
    } catch (const PeerLeftError& error) {
        ADD_FAILURE() << "a peer still on the bus was said to have left: " << error.what();
    } catch (const TimeoutError& error) {
        EXPECT_NE(std::string(error.what()).find("had no answer within its deadline"), std::string::npos)
            << error.what();
    }
    EXPECT_GE(Clock::now() - start, 300ms);
    EXPECT_LT(Clock::now() - start, 3s);
    // The connection is still good for the next call.
    auto echo = call_peer(bus, peer, "Echo");
    EXPECT_EQ(bus.call(echo, in(5s)).read_string(), "hello");
}

// A peer that quits while velvane waits for its answer is no timeout: the bus daemon says at
// once that it left, long before the deadline.
TEST_F(DbusBus, APeerThatLeavesMidCallIsToldFromATimeout) {
    Peer peer(bus_->address());
    Bus bus = Bus::at(bus_->address(), in(5s));
    auto call = call_peer(bus, peer, "Mute");
    std::thread leaving([&peer] {
        if (testing_support::eventually([&peer] { return peer.held(); })) peer.leave();
    });
    const auto start = Clock::now();
    try {
        bus.call(call, in(5s));
        ADD_FAILURE() << "a peer that left answered";
    } catch (const PeerLeftError& error) {
        EXPECT_NE(std::string(error.what()).find("Mute to " + peer.name() + " had no answer: it left the bus"),
                  std::string::npos) << error.what();
    } catch (const TimeoutError& error) {
        ADD_FAILURE() << "a peer's leaving was taken for a timeout: " << error.what();
    }
    leaving.join();
    EXPECT_TRUE(peer.held()) << "the call never reached the peer";
    EXPECT_LT(Clock::now() - start, 3s);
}

struct FloodCase {
    const char* name;
    bool calls;   // the flood's messages: calls, or signals
    bool serve;   // velvane waits in serve_until, or in a call to a peer that never answers
};
void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class DbusFlood : public ::testing::TestWithParam<FloodCase> {};

// However fast the bus delivers other messages, velvane's wait ends at its deadline, long
// before the flood does.
TEST_P(DbusFlood, AWaitEndsAtItsDeadline) {
    testing_support::FloodingBus flood(GetParam().calls);
    Bus bus = Bus::at(flood.address(), in(5s));
    // Until velvane reads, the flood fills its socket's buffer and waits.
    ASSERT_TRUE(testing_support::eventually([&] { return flood.flooded() > 0; })) << "the flood did not start";
    const auto start = Clock::now();
    if (GetParam().serve) {
        EXPECT_FALSE(bus.serve_until([] { return false; }, in(300ms)));
    } else {
        auto call = bus.method_call({"org.velvane.Nobody", "/test", "org.velvane.Test"}, "Mute");
        EXPECT_THROW(bus.call(call, in(300ms)), TimeoutError);
    }
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_TRUE(flood.flooding()) << "the wait outlasted a flood of " << flood.flooded() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Dbus, DbusFlood,
    ::testing::Values(FloodCase{"call_under_signals", false, false}, FloodCase{"call_under_calls", true, false},
                      FloodCase{"serve_under_signals", false, true}, FloodCase{"serve_under_calls", true, true}),
    [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

// A call sd-bus refuses to send is velvane's own failure, never an answer of the peer, though
// sd-bus names EINVAL as the standard org.freedesktop.DBus.Error.InvalidArgs.
TEST_F(DbusBus, ACallThatCannotBeSentIsALocalFailure) {
    Peer peer(bus_->address());
    Bus bus = Bus::at(bus_->address(), in(5s));
    auto call = call_peer(bus, peer, "Echo");
    check(sd_bus_message_set_expect_reply(call.get(), 0), "marking the call as wanting no reply");
    try {
        bus.call(call, in(5s));
        FAIL() << "a call that wants no reply was answered";
    } catch (const CallError& error) {
        FAIL() << "told as the peer's error reply " << error.name() << ": " << error.what();
    } catch (const LocalError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("velvane could not send Echo to " + peer.name()), std::string::npos) << message;
        EXPECT_NE(message.find(std::strerror(EINVAL)), std::string::npos) << message;
    }
    // The connection is still good for the next call.
    auto echo = call_peer(bus, peer, "Echo");
    EXPECT_EQ(bus.call(echo, in(5s)).read_string(), "hello");
}

TEST_F(DbusBus, AnObjectIsServedWhileItsOwnerWaits) {
    Bus bus = Bus::at(bus_->address(), in(5s));
    std::string received;
    ExportedObject object(bus, "/velvane", [&received](Message& call) {
        received = call.read_string();
        reply_empty(call);
    });
    // The call blocks until it is answered, and the answer is given only while this test's thread
    // serves, so the caller needs its own thread. It copies the address and name and opens its own
    // connection.
    std::thread caller([address = bus_->address(), name = bus.unique_name()] {
        Bus other = Bus::at(address, in(5s));
        auto call = other.method_call({name, "/velvane", "org.velvane.Test"}, "Answer");
        call.append("s", "from the other side");
        other.call(call, in(5s));
    });
    // Serving comes before the join: the other way round, the caller would wait unanswered until
    // its deadline.
    bool served = bus.serve_until([&received] { return !received.empty(); }, in(5s));
    caller.join();
    EXPECT_TRUE(served);
    EXPECT_EQ(received, "from the other side");
    // A condition that never holds uses up its 50 ms and returns false.
    EXPECT_FALSE(bus.serve_until([] { return false; }, in(50ms)));
}

TEST_F(DbusBus, ALostBusIsSaidSo) {
    Bus bus = Bus::at(bus_->address(), in(5s));
    // Stopped after connecting, so it is the call that meets the loss and not the connection
    // attempt.
    bus_->stop();
    auto call = bus.method_call({"org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus"}, "GetId");
    try {
        bus.call(call, in(5s));
        FAIL() << "a call on a lost bus answered";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("lost its connection"), std::string::npos)
            << error.what();
    }
}

TEST(DbusNoBus, NoSessionBusIsSaidSo) {
    // Copied into strings because the pointers from getenv may not survive the unsetenv calls
    // below.
    std::string address = getenv("DBUS_SESSION_BUS_ADDRESS") ? getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    std::string runtime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // This has to go as well, since the session bus can also be found as a socket in the runtime
    // folder.
    unsetenv("XDG_RUNTIME_DIR");
    try {
        Bus::session(in(1s));
        // ADD_FAILURE does not return from the test as FAIL would, so the variables are still
        // restored.
        ADD_FAILURE() << "connected without a session bus";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("no D-Bus session bus"), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(Bus::at("unix:path=/nonexistent/velvane-bus", in(1s)), std::runtime_error);
    if (!address.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    if (!runtime.empty()) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

// A socket that accepts connections but never speaks: the greeting is bounded.
TEST(DbusNoBus, ABusThatNeverGreetsEndsAtTheDeadline) {
    // The process id keeps test runs going on at the same time apart.
    std::string path = "/tmp/velvane-mute-bus-" + std::to_string(getpid());
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    // A socket file left by an earlier process with the same id would make bind fail.
    unlink(path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections into the backlog without an accept, so connecting succeeds
    // and the wait is for a greeting that never comes.
    ASSERT_EQ(listen(listener, 4), 0);
    auto start = Clock::now();
    EXPECT_THROW(Bus::at("unix:path=" + path, in(300ms)), std::runtime_error);
    EXPECT_LT(Clock::now() - start, 3s);
    close(listener);
    unlink(path.c_str());
}

}  // namespace
}  // namespace velvane::dbus
