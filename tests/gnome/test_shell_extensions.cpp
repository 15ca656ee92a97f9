// GNOME Shell's answers about extensions as velvane reads them, from a stand-in shell on a
// private dbus-daemon: answers of another shape than GNOME Shell 50's are read without a crash,
// each value only where its type is the expected one, and a reply of the wrong type is an error
// that says so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

#include "gnome/shell_extensions.hpp"
#include "tests/support/private_bus.hpp"
#include "tests/support/served_peer.hpp"

namespace velvane::gnome {
namespace {

using namespace std::chrono_literals;

dbus::Clock::time_point in(std::chrono::milliseconds budget) { return dbus::Clock::now() + budget; }

// Answers every call to /org/gnome/Shell with `answer(reply)`, which appends the reply's
// arguments; served on a thread of its own until the object goes.
class StandInShell {
public:
    using Answer = std::function<void(dbus::Message& reply)>;

    StandInShell(const std::string& address, Answer answer)
        : answer_(std::move(answer)),
          peer_(address, {}, {{"/org/gnome/Shell", [this](dbus::Message& call) { reply(call); }}}) {}
    const std::string& name() const { return peer_.name(); }

private:
    void reply(dbus::Message& call) {
        sd_bus_message* made = nullptr;
        dbus::check(sd_bus_message_new_method_return(call.get(), &made), "answering");
        dbus::Message reply(made);
        answer_(reply);
        dbus::check(sd_bus_send(nullptr, reply.get(), nullptr), "answering");
    }

    Answer answer_;
    testing_support::ServedPeer peer_;
};

struct Odd {
    const char* name;
    StandInShell::Answer answer;
    std::optional<int> state;
    bool enabled;
    std::vector<std::string> versions;
};

// Names the row in a failure rather than its bytes.
void PrintTo(const Odd& row, std::ostream* out) { *out << row.name; }

const Odd kOdd[] = {
    {"StateAsText", [](dbus::Message& r) { r.append("a{sv}", 2, "state", "s", "1", "enabled", "b", 1); },
     std::nullopt, true, {}},
    {"FractionalState", [](dbus::Message& r) { r.append("a{sv}", 1, "state", "d", 1.5); },
     std::nullopt, false, {}},
    {"VersionsAsPlainStrings",
     [](dbus::Message& r) { r.append("a{sv}", 2, "state", "d", 4.0, "shell-version", "as", 1, "49"); },
     4, false, {}},
    {"VersionsAmongOtherItems",
     [](dbus::Message& r) {
         r.append("a{sv}", 1, "shell-version", "av", 3, "s", "49", "d", 50.0, "s", "50");
     },
     std::nullopt, false, {"49", "50"}},
};

class ShellExtensionsReadOdd : public testing::TestWithParam<Odd> {
protected:
    void SetUp() override { VELVANE_NEED("dbus-daemon"); }
    testing_support::PrivateBus daemon_;
};

TEST_P(ShellExtensionsReadOdd, TakingOnlyValuesOfTheExpectedType) {
    StandInShell shell(daemon_.address(), GetParam().answer);
    auto bus = dbus::Bus::at(daemon_.address(), in(5s));
    auto info = read_extension_info(bus, shell.name(), "velvane@velvane", in(3s));
    EXPECT_TRUE(info.known);
    EXPECT_EQ(info.state, GetParam().state);
    EXPECT_EQ(info.enabled, GetParam().enabled);
    EXPECT_EQ(info.shell_versions, GetParam().versions);
}

INSTANTIATE_TEST_SUITE_P(Answers, ShellExtensionsReadOdd, testing::ValuesIn(kOdd),
                         [](const testing::TestParamInfo<Odd>& info) { return info.param.name; });

TEST(ShellExtensionsRead, AReplyOfAnotherTypeIsAnErrorSayingSo) {
    VELVANE_NEED("dbus-daemon");
    testing_support::PrivateBus daemon;
    StandInShell shell(daemon.address(), [](dbus::Message& r) { r.append("s", "hello"); });
    auto bus = dbus::Bus::at(daemon.address(), in(5s));
    try {
        read_extension_system(bus, shell.name(), in(3s));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr(
            "GNOME Shell answered GetAll with something velvane cannot read: a reply of type \"s\""));
    }
}

}  // namespace
}  // namespace velvane::gnome
