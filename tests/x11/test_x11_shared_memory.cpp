// Captures large enough for MIT-SHM go through one segment per connection, reused and grown, on a private Xvfb.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/processes.hpp"
#include "x11/capture.hpp"
#include "x11/connection.hpp"
#include "x11/requests.hpp"

namespace velvane::x11 {
namespace {

// Bounds two separate waits: for the server to report its display number, and for a new window to
// become viewable.
constexpr auto kDeadline = std::chrono::seconds(20);
using ::velvane::testing_support::Process;

// An Xvfb of our own, started with -displayfd, stopped and reaped with its Process.
class PrivateServer {
public:
    // Xvfb picks a free display number itself and writes it to the pipe, so no number has to be
    // guessed. If the pipe cannot be made, no server is started and display() stays empty, which
    // SetUp() reports.
    PrivateServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        // Only the writing end goes to Xvfb.
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        // When the constructor throws, the destructor does not run, so both ends of the pipe are
        // closed here before the exception goes on.
        try {
            server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]),
                                                     "-nolisten", "tcp", "-screen", "0",
                                                     "1600x1200x24"});
        } catch (...) {
            close(fds[0]);
            close(fds[1]);
            throw;
        }
        // Our copy of the writing end must go before the reading starts. While it is open, the
        // pipe never reaches end of file, and a server that died early would be waited for until
        // the deadline.
        close(fds[1]);
        display_ = read_display(fds[0]);
        close(fds[0]);
    }

    // ":N", or "" when the server did not start in time.
    const std::string& display() const noexcept { return display_; }

private:
    // Collects digits up to the newline, so "7" and a newline give ":7". Number and newline may
    // arrive in separate writes, hence the loop over single bytes.
    static std::string read_display(int fd) {
        std::string number;
        auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{fd, POLLIN, 0};
            // A wait of at most 200 ms lets the loop look at the deadline again; a time-out and an
            // interrupted poll are both simply retried.
            if (poll(&ready, 1, 200) <= 0) continue;
            char c;
            // End of file means that the server closed its end without finishing the line, so
            // waiting longer is pointless.
            if (read(fd, &c, 1) != 1) break;
            if (c == '\n') return ":" + number;
            number += c;
        }
        return "";
    }

    std::optional<Process> server_;
    std::string display_;
};

class SharedMemoryCapture : public testing::Test {
protected:
    // One server serves the whole suite. Without Xvfb the pointer stays null, so SetUp() has to
    // check for the program before it touches the server.
    static void SetUpTestSuite() {
        if (!::velvane::testing_support::missing_programs({"Xvfb"})) server_ = new PrivateServer();
    }
    static void TearDownTestSuite() { delete server_; }

    void SetUp() override {
        VELVANE_NEED("Xvfb");
        ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
        // Connection is given no display name, so the variable has to be set before it is built.
        setenv("DISPLAY", server_->display().c_str(), 1);
        // Each test gets its own connection, and with it a segment and an attachment count that
        // start afresh.
        connection_ = std::make_unique<Connection>();
        if (!connection_->extensions().shm || !connection_->extensions().composite) {
            VELVANE_UNAVAILABLE("missing: MIT-SHM or Composite in Xvfb");
        }
    }

    // A mapped top-level window filled with one colour, viewable when this returns.
    xcb_window_t open_window(std::int16_t x, std::uint16_t width, std::uint16_t height,
                             std::uint32_t pixel) {
        auto* c = connection_->get();
        xcb_window_t window = xcb_generate_id(c);
        const auto& screen = connection_->screen();
        std::uint32_t values[] = {pixel};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen.root, x, 20, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(c, window);
        connection_->flush();
        // Mapping takes effect on the server some time after the request is sent, so the state is
        // polled until the window is viewable.
        auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < deadline) {
            auto attributes = get_attributes(*connection_, window).answer();
            if (attributes.reply && attributes.reply->map_state == XCB_MAP_STATE_VIEWABLE) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return window;
    }

    core::Screenshot capture(xcb_window_t window) {
        // A new cache for each capture keeps frames found for one window from carrying over to the
        // next.
        FrameCache frames;
        return capture_window(*connection_, locate_for_capture(*connection_, window, frames));
    }

    static PrivateServer* server_;
    std::unique_ptr<Connection> connection_;
};

PrivateServer* SharedMemoryCapture::server_ = nullptr;

// The pixel 0x00336699 comes back as channels 0x33, 0x66 and 0x99, indexed by row, column and
// channel. One attachment after three rounds shows that the segment was reused.
TEST_F(SharedMemoryCapture, OneSegmentServesRepeatedCaptures) {
    xcb_window_t window = open_window(10, 640, 480, 0x00336699);
    for (int round = 0; round < 3; ++round) {
        auto image = capture(window);
        ASSERT_EQ(image.shape(0), 480);
        ASSERT_EQ(image.shape(1), 640);
        EXPECT_EQ(image.at(0, 0, 0), 0x33);
        EXPECT_EQ(image.at(479, 639, 1), 0x66);
        EXPECT_EQ(image.at(240, 320, 2), 0x99);
    }
    const auto& shared = connection_->shared_memory();
    EXPECT_EQ(shared.attachments(), 1u);
    EXPECT_GE(shared.size(), std::size_t{640} * 480 * 4);
}

TEST_F(SharedMemoryCapture, GrowsOnlyForALargerImage) {
    xcb_window_t large = open_window(10, 800, 600, 0x00FF0000);
    // The large window spans x from 10 to 810, so starting at 820 keeps the two from overlapping
    // on the 1600-pixel screen.
    xcb_window_t small = open_window(820, 600, 500, 0x0000FF00);
    auto& shared = connection_->shared_memory();
    EXPECT_EQ(capture(small).at(0, 0, 1), 0xFF);
    EXPECT_EQ(shared.attachments(), 1u);
    EXPECT_EQ(capture(large).at(0, 0, 0), 0xFF);
    // At 4 bytes a pixel the small image needs 1,200,000 bytes and the large one 1,920,000, so the
    // first segment is replaced. The last capture fits the larger segment and attaches nothing.
    EXPECT_EQ(shared.attachments(), 2u);
    EXPECT_EQ(capture(small).at(499, 599, 1), 0xFF);
    EXPECT_EQ(shared.attachments(), 2u);
}

TEST_F(SharedMemoryCapture, SmallImagesTravelInTheReply) {
    xcb_window_t window = open_window(10, 100, 80, 0x00123456);
    EXPECT_EQ(capture(window).at(79, 99, 2), 0x56);
    // An image of 100 by 80 takes 32,000 bytes, too few for the segment to be used, so the count
    // stays 0.
    EXPECT_EQ(connection_->shared_memory().attachments(), 0u);
}

}  // namespace
}  // namespace velvane::x11
