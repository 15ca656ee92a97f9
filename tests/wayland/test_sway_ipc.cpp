// sway's IPC client against a headless sway the test starts itself, with foot windows that
// sway starts for it: pids, focus order, frames after move and resize, refusals, kill.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/exceptions.hpp"
#include "wayland/sway_ipc.hpp"

namespace velvane::wayland {

// Failures show a rectangle as WIDTHxHEIGHT+X+Y.
void PrintTo(const SwayRect& rect, std::ostream* out) {
    *out << rect.width << "x" << rect.height << "+" << rect.x << "+" << rect.y;
}

namespace {

constexpr auto kDeadline = std::chrono::seconds(10);

bool on_path(const std::string& program) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        if (access((path.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// A missing tool skips the test, except in the full test command, which fails it (tests/needed.py).
std::optional<std::string> missing_tools() {
    for (const char* tool : {"sway", "foot"}) {
        if (!on_path(tool)) return std::string("missing: ") + tool;
    }
    return std::nullopt;
}

bool eventually(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A headless sway on a private runtime directory, stopped by its pid.
class HeadlessSway {
public:
    HeadlessSway() {
        char pattern[] = "/tmp/velvane-sway-XXXXXX";
        home_ = mkdtemp(pattern);
        std::string runtime = home_ + "/runtime";
        mkdir(runtime.c_str(), 0700);
        socket_ = runtime + "/sway-ipc.sock";
        std::string config = home_ + "/config";
        std::ofstream(config) << "output HEADLESS-1 resolution 1280x1024 position 0 0\n"
                                 "default_border normal 2\ndefault_floating_border normal 2\n"
                                 "xwayland disable\n";
        pid_ = fork();
        if (pid_ == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "I3SOCK"}) unsetenv(name);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            setenv("HOME", home_.c_str(), 1);
            setenv("SWAYSOCK", socket_.c_str(), 1);
            setenv("WLR_BACKENDS", "headless", 1);
            setenv("WLR_RENDERER", "pixman", 1);
            setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
            execlp("sway", "sway", "--config", config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~HeadlessSway() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::system(("rm -rf '" + home_ + "'").c_str());
    }
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    const std::string& socket() const { return socket_; }

private:
    std::string home_;
    std::string socket_;
    pid_t pid_ = -1;
};

class SwayIpcOnSway : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (missing_tools()) return;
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
        if (auto missing = missing_tools()) {
            const char* every = std::getenv("VELVANE_NEED_EVERY_TOOL");
            if (every && std::string(every) == "1") {
                FAIL() << *missing << " (the full test command runs every suite)";
            }
            GTEST_SKIP() << *missing;
        }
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
