// sway's IPC framing against a fake socket: replies that break it, peers that vanish or stay
// silent, malformed JSON and refused commands all end in a clear error within the timeout.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/wayland/fake_sway.hpp"
#include "wayland/sway_ipc.hpp"

namespace velvane::wayland {
namespace {

using testing_support::After;
using testing_support::Answer;
using testing_support::FakeSway;
using testing_support::frame;

// Drives SwayIpc against a FakeSway whose script holds the exact bytes to answer with. The table
// pairs a faulty reply with a fragment of the error text it must cause, and the shared test body
// then makes a second call to see whether the client has recovered. Whether that call needs a new
// connection or the old one is settled by the After value of the first answer. Two separate tests
// cover the bytes sent and a socket path that does not exist. The short timeout keeps the silent
// cases quick, and its 300 ms appears in their expected messages.
constexpr std::chrono::milliseconds kShort{300};
constexpr std::uint32_t kTree = 4;
constexpr std::uint32_t kCommand = 0;

// One row of the table: name becomes the suffix of the test's name, and message need only occur
// somewhere in the error text.
struct BadReply {
    const char* name;
    Answer answer;
    bool command;  // a command on container 5 rather than get_tree
    const char* message;
};

// A reply that breaks the framing ends the connection (the next call makes a new one); one
// whose JSON is wrong leaves it in step, and sway keeps it for the next call.
Answer breaking(std::string bytes, After after = After::close) { return {std::move(bytes), after}; }
// The fake keeps reading the same connection here, so a client that reconnected would find its
// second call unanswered.
Answer in_step(std::string bytes) { return {std::move(bytes), After::keep}; }

class SwayIpcBadReply : public testing::TestWithParam<BadReply> {};

TEST_P(SwayIpcBadReply, ThrowsAClearErrorAndLeavesTheNextCallWorking) {
    // The second entry is a valid tree without views, there to answer the call made after the
    // error.
    FakeSway sway({GetParam().answer, {frame(kTree, R"({"id": 1, "nodes": []})")}});
    SwayIpc ipc(sway.path(), kShort);
    try {
        if (GetParam().command) {
            ipc.command(5, "focus");
        } else {
            ipc.views();
        }
        // FAIL returns from the test rather than throwing by default, so the handler below does
        // not swallow it.
        FAIL() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
    // After a breaking reply the fake accepts a new connection for this call, so the client must
    // have dropped the old one; after an in-step reply it must still be using it.
    EXPECT_TRUE(ipc.views().empty());
}

// The header tells 100 bytes but only 9 follow, so a reader is left waiting for 91 more.
const std::string kTruncated = frame(kTree, "{\"id\": 1}", 100);

// The same truncated bytes serve two rows: followed by a close they must give the mid-reply error,
// followed by silence the timeout. The oversized length comes with no payload at all, so it has to
// be refused from the header. In WrongMagic, substr(6) cuts off the real magic and leaves length
// and type intact.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwayIpcBadReply,
    testing::Values(
        BadReply{"WrongMagic", breaking("i3-ipX" + frame(kTree, "{}").substr(6)), false,
                 "does not start with \"i3-ipc\""},
        BadReply{"WrongType", breaking(frame(7, "{}")), false, "a reply of type 7 to a message of type 4"},
        BadReply{"AnEvent", breaking(frame(0x80000000u, "{}")), false, "a reply of type 2147483648"},
        BadReply{"LengthBeyondBound", breaking(frame(kTree, "", 0xFFFFFFF0u)), false,
                 "a reply of 4294967280 bytes"},
        BadReply{"ClosedMidReply", breaking(kTruncated), false, "closed the connection mid-reply"},
        BadReply{"ClosedAtOnce", breaking(""), false, "closed the connection"},
        BadReply{"Silent", breaking("", After::silent), false, "no answer within 300 ms"},
        BadReply{"SilentMidHeader", breaking("i3-ip", After::silent), false, "no answer within 300 ms"},
        BadReply{"SilentMidPayload", breaking(kTruncated, After::silent), false, "no answer within 300 ms"},
        BadReply{"MalformedJson", in_step(frame(kTree, "{\"id\": 1, ")), false, "malformed JSON"},
        BadReply{"NumberBeyondDouble", in_step(frame(kTree, "{\"id\": 1e400}")), false,
                 "malformed JSON"},
        BadReply{"TreeOfTheWrongShape", in_step(frame(kTree, "[1, 2]")), false,
                 "the tree is not an object"},
        BadReply{"CommandRefused",
                 in_step(frame(kCommand, R"([{"success": false, "error": "Unknown/invalid command"}])")),
                 true, "sway refused '[con_id=5] focus': Unknown/invalid command"},
        // sway's own word that the container has gone.
        BadReply{"ContainerGone",
                 in_step(frame(kCommand, R"([{"success": false, "error": "No matching node."}])")),
                 true, "sway no longer has the window (container 5)"},
        BadReply{"CommandAnswerNotAList", in_step(frame(kCommand, "{}")), true,
                 "is not a list of results"},
        BadReply{"CommandResultWithoutSuccess", in_step(frame(kCommand, "[{}]")), true,
                 "has a result without success"}),
    [](const testing::TestParamInfo<BadReply>& info) { return info.param.name; });

TEST(SwayIpcFraming, SendsTheMagicLengthTypeAndPayload) {
    FakeSway sway({{frame(kCommand, R"([{"success": true}])")}});
    SwayIpc ipc(sway.path(), kShort);
    ipc.command(42, "kill");
    // The expected bytes are the 14-byte header, telling a length of 16, and the 16 characters of
    // the payload. This also pins how a container id is put in front of a command.
    EXPECT_EQ(sway.received(), frame(kCommand, "[con_id=42] kill"));
}

TEST(SwayIpcFraming, ASocketThatIsNotThereIsNamed) {
    // Constructed outside the try block, so the connection error has to come from the call to
    // views() and not from the constructor.
    SwayIpc ipc("/nonexistent/velvane/sway-ipc.sock", kShort);
    try {
        ipc.views();
        FAIL() << "connected";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/velvane/sway-ipc.sock: cannot connect"),
                  std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace velvane::wayland
