// sway's IPC client against a headless sway the test starts itself, with foot windows that
// sway starts for it: pids, focus order, frames after move and resize, refusals, kill.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/exceptions.hpp"
#include "headless_sway.hpp"
#include "tests/processes.hpp"
#include "wayland/sway_ipc.hpp"

namespace velvane::wayland {

// Failures show a rectangle as WIDTHxHEIGHT+X+Y.
void PrintTo(const SwayRect& rect, std::ostream* out) {
    *out << rect.width << "x" << rect.height << "+" << rect.x << "+" << rect.y;
}

namespace {

using ::velvane::testing_support::eventually;
using ::velvane::testing_support::Process;
using testing_support::HeadlessSway;

class SwayIpcOnSway : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (::velvane::testing_support::missing_programs({"sway", "foot"})) return;
        sway_ = new HeadlessSway();
        ipc_ = new SwayIpc(sway_->socket());
        ready_ = eventually([] {
            try {
                ipc_->views();
                return true;
            } catch (const std::runtime_error&) {
                return false;
            }
        });
    }
    static void TearDownTestSuite() {
        delete ipc_;
        delete sway_;
    }

    void SetUp() override {
        VELVANE_NEED("sway", "foot");
        ASSERT_TRUE(ready_) << "sway did not answer on " << sway_->socket();
    }

    // A foot window started by sway, waited for until it has drawn its first frame (a resize
    // sent earlier can be undone by that frame: sway adopts the size a floating client commits).
    SwayView open_foot(const std::string& title) {
        // foot keeps the size it is given (rather than a whole number of character cells).
        run("exec foot --title " + title +
            " -o locked-title=yes -o resize-by-cells=no sleep infinity");
        std::optional<SwayView> found;
        EXPECT_TRUE(eventually([&] { return (found = titled(title)).has_value(); }))
            << "foot titled " << title << " was not mapped";
        return found.value_or(SwayView{});
    }

    std::optional<SwayView> titled(const std::string& title) {
        for (SwayView& view : ipc_->views()) {
            // Drawn once: sway shows the title bar only after the client's first frame.
            if (view.title == title && view.content.y > view.frame.y) return view;
        }
        return std::nullopt;
    }

    void run(const std::string& command) {
        ipc_->request(SwayMessage::run_command, command);
    }

    void close_all() {
        for (const SwayView& view : ipc_->views()) ipc_->kill(view.con_id);
        EXPECT_TRUE(eventually([] { return ipc_->views().empty(); }));
    }

    void TearDown() override {
        if (ipc_ && ready_) close_all();
    }

    static HeadlessSway* sway_;
    static SwayIpc* ipc_;
    static bool ready_;
};

HeadlessSway* SwayIpcOnSway::sway_ = nullptr;
SwayIpc* SwayIpcOnSway::ipc_ = nullptr;
bool SwayIpcOnSway::ready_ = false;

std::string describe(const SwayRect& rect) {
    return std::to_string(rect.width) + "x" + std::to_string(rect.height) + "+" +
           std::to_string(rect.x) + "+" + std::to_string(rect.y);
}

std::string process_name(std::int64_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

TEST_F(SwayIpcOnSway, ViewsCarryTheClientsPidAndIdentifierMostRecentlyFocusedFirst) {
    SwayView first = open_foot("velvane-first");
    SwayView second = open_foot("velvane-second");
    std::vector<SwayView> views = ipc_->views();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].con_id, second.con_id);
    EXPECT_TRUE(views[0].focused);
    EXPECT_FALSE(views[1].focused);
    for (const SwayView& view : views) {
        EXPECT_EQ(process_name(view.pid), "foot") << view.title;
        EXPECT_EQ(view.app_id, "foot");
        EXPECT_EQ(view.shell, "xdg_shell");
        EXPECT_EQ(view.foreign_toplevel_identifier.size(), 32u) << view.foreign_toplevel_identifier;
    }
    EXPECT_NE(views[0].foreign_toplevel_identifier, views[1].foreign_toplevel_identifier);

    ipc_->focus(first.con_id);
    views = ipc_->views();
    EXPECT_EQ(views[0].con_id, first.con_id);
    EXPECT_TRUE(views[0].focused);
}

TEST_F(SwayIpcOnSway, MoveAndResizePlaceTheFrameTitleBarIncluded) {
    struct Placement {
        int x, y, width, height;
    };
    // A fresh tiled window each time: a client that has not yet drawn an earlier size can
    // undo a resize (see SwayIpc::resize_frame), which is not what this test is about.
    int count = 0;
    for (Placement wanted : {Placement{100, 50, 400, 300}, Placement{-20, -10, 500, 260},
                             Placement{700, 600, 320, 200}}) {
        SwayView tiled = open_foot("velvane-placed-" + std::to_string(count++));
        ASSERT_FALSE(tiled.floating);
        ipc_->move_frame(tiled, wanted.x, wanted.y);
        ipc_->resize_frame(ipc_->view(tiled.con_id).value(), wanted.width, wanted.height);
        SwayRect frame{wanted.x, wanted.y, wanted.width, wanted.height};
        SwayView placed = ipc_->view(tiled.con_id).value();
        EXPECT_TRUE(placed.floating);
        EXPECT_EQ(placed.frame, frame);
        // Once the client has taken the change, the frame is still the one asked for and the
        // content sits inside it, under the title bar (sway reports the title bar it last drew).
        EXPECT_TRUE(eventually([&] {
            placed = ipc_->view(tiled.con_id).value();
            SwayRect content = placed.content;
            return placed.frame == frame && content.y > frame.y &&
                   content.x + content.width <= frame.x + frame.width &&
                   content.y + content.height <= frame.y + frame.height;
        })) << "asked for " << describe(frame) << "; frame " << describe(placed.frame)
            << ", content " << describe(placed.content);
        close_all();
    }
}

TEST_F(SwayIpcOnSway, RefusalsCarrySwaysTextAndAKilledViewIsGone) {
    SwayView view = open_foot("velvane-killed");
    try {
        ipc_->command(view.con_id, "frobnicate");
        FAIL() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("Unknown/invalid command 'frobnicate'"),
                  std::string::npos)
            << error.what();
    }
    ipc_->kill(view.con_id);
    EXPECT_TRUE(eventually([&] { return !ipc_->view(view.con_id); }));
    // sway's own refusal tells that the container has gone.
    EXPECT_THROW(ipc_->move_frame(view, 0, 0), core::exceptions::WindowDoesNotValidException);
    EXPECT_THROW(ipc_->focus(view.con_id), core::exceptions::WindowDoesNotValidException);
}

}  // namespace
}  // namespace velvane::wayland
