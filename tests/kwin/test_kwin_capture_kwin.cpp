// The capture's authorisation under a real headless KWin 6.7: refused without a grant, with the
// exact command to grant it; once the helper is granted (its desktop file in the session's data
// folder; --grant returns once KWin honours it) or KWin's checks are off, the call goes through to KWin's capture, which answers
// Cancelled here (QPainter compositing, no GPU). Native Wayland (foot) and XWayland (xterm)
// windows go the same way.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "core/exceptions.hpp"
#include "core/screenshot.hpp"
#include "kwin/capture.hpp"
#include "tests/kwin/kwin_session.hpp"
#include "tests/kwin/program_output.hpp"
#include "tests/support/temporary_folder.hpp"

namespace velvane::kwin {
namespace {

using namespace testing_support;

const std::string kHelper = std::filesystem::canonical(VELVANE_TEST_CAPTURE_HELPER).string();

struct ClientCase {
    const char* name;
    std::vector<std::string> command;
};
void PrintTo(const ClientCase& c, std::ostream* os) { *os << c.name; }

const ClientCase kFoot{"native_wayland_foot", {"foot", "--title", "velvane-capture"}};
const ClientCase kXterm{"xwayland_xterm", {"xterm", "-title", "velvane-capture"}};

class UnderKWin : public testing::TestWithParam<ClientCase> {
protected:
    void start(const Environment& kwin_environment = {}) {
        VELVANE_NEED("kwin_wayland_wrapper", "dbus-daemon", "kbuildsycoca6", GetParam().command[0].c_str());
        session_ = std::make_unique<KWinSession>(kwin_environment);
        // The helper reaches the session's bus as any program does, from the environment.
        setenv("DBUS_SESSION_BUS_ADDRESS", session_->bus_address().c_str(), 1);
        client_ = std::make_unique<Process>(GetParam().command, session_->environment());
        window_ = session_->window_of(client_->pid());
    }
    void TearDown() override {
        client_.reset();
        session_.reset();
    }
    core::Screenshot capture(const std::string& helper = kHelper, const std::string& id = "") {
        return capture_window(session_->bus(), id.empty() ? window_.id : id,
                              core::Size(window_.width, window_.height),
                              CaptureSettings{helper, std::chrono::seconds(10)});
    }
    std::unique_ptr<KWinSession> session_;
    std::unique_ptr<Process> client_;
    KWinWindow window_;
};

TEST_P(UnderKWin, RefusedWithoutAGrantSayingWhatToRun) {
    start();
    try {
        capture();
        FAIL() << "KWin captured without a grant";
    } catch (const core::exceptions::PermissionDeniedException& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("org.kde.KWin.ScreenShot2.Error.NoAuthorized"), std::string::npos) << message;
        EXPECT_NE(message.find("run once: " + kHelper + " --grant"), std::string::npos) << message;
        EXPECT_NE(message.find("KWin from 6.8 needs nothing"), std::string::npos) << message;
    }
    // Asking wrote nothing into the user's folders.
    EXPECT_FALSE(std::filesystem::exists(session_->data_home() + "/applications"));
}

TEST_P(UnderKWin, TheGrantedHelperReachesKWinsCapture) {
    start();
    const auto granted = run_program({kHelper, "--grant"}, session_->environment());
    ASSERT_EQ(granted.status, 0) << granted.out;
    EXPECT_NE(granted.out.find("KDE's cache is rebuilt"), std::string::npos) << granted.out;
    EXPECT_NE(granted.out.find("KWin on this session bus honours it now"), std::string::npos) << granted.out;
    // Honoured once --grant has returned: the very next capture reaches KWin's capture.
    std::string message;
    try {
        capture();
        message = "captured";
    } catch (const core::exceptions::PermissionDeniedException& error) {
        FAIL() << "refused right after --grant returned: " << error.what();
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    EXPECT_NE(message.find("org.kde.KWin.ScreenShot2.Error.Cancelled"), std::string::npos) << message;
    EXPECT_NE(message.find("composites with OpenGL"), std::string::npos) << message;

    const auto revoked = run_program({kHelper, "--revoke"}, session_->environment());
    ASSERT_EQ(revoked.status, 0) << revoked.out;
    EXPECT_TRUE(eventually(
        [&] {
            try {
                capture();
            } catch (const core::exceptions::PermissionDeniedException&) {
                return true;
            } catch (const std::runtime_error&) {
            }
            return false;
        },
        std::chrono::seconds(20)))
        << "KWin still lets the helper capture after --revoke";
}

// With KWin's checks off (as from KWin 6.8 on) velvane's own call goes through; no helper.
TEST_P(UnderKWin, WithKWinsChecksOffTheModuleCallsKWinItself) {
    start({{"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1"}});
    try {
        capture("");
        FAIL() << "KWin captured without GPU compositing";
    } catch (const core::exceptions::PermissionDeniedException& error) {
        FAIL() << error.what();
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("org.kde.KWin.ScreenShot2.Error.Cancelled"),
                  std::string::npos) << error.what();
    }
    // A window KWin does not know (closed meanwhile) is KWin's InvalidWindow.
    EXPECT_THROW(capture("", "{00000000-0000-4000-8000-000000000000}"),
                 core::exceptions::WindowDoesNotValidException);
}

bool file_holds(const std::string& path, const std::string& text) {
    std::ifstream in(path);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return content.find(text) != std::string::npos;
}

// KWin killed while it holds velvane's capture: stopped first, so that the call is sure to wait
// in it (the bus's monitor shows it delivered), then killed. That is KWin quitting, said so as
// soon as the bus tells it, never a KWin that did not answer in time.
TEST_P(UnderKWin, AKWinKilledMidCaptureIsSaidToHaveQuit) {
    VELVANE_NEED("dbus-monitor");
    start({{"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1"}});
    const pid_t kwin =
        session_->bus().owner_process("org.kde.KWin.ScreenShot2", dbus::Clock::now() + kDeadline);
    ASSERT_GT(kwin, 0);
    TemporaryFolder folder;
    const std::string seen = folder / "monitor";
    Process monitor({"sh", "-c", "exec dbus-monitor --address \"$0\" type=method_call,member=CaptureWindow >\"$1\"",
                     session_->bus_address(), seen});
    // dbus-monitor gives up its name once it monitors.
    ASSERT_TRUE(eventually([&] { return file_holds(seen, "member=NameLost"); })) << "dbus-monitor did not start";
    ASSERT_EQ(kill(kwin, SIGSTOP), 0);
    std::string message;
    std::thread capturing([&] {
        try {
            capture("");
            message = "captured";
        } catch (const std::exception& error) {
            message = error.what();
        }
    });
    const bool delivered = eventually([&] { return file_holds(seen, "member=CaptureWindow"); });
    kill(kwin, SIGKILL);
    capturing.join();
    EXPECT_TRUE(delivered) << "the capture never reached the bus";
    EXPECT_EQ(message,
              "KWin quit during velvane's capture of the window (it left the session bus without "
              "answering, org.freedesktop.DBus.Error.NoReply)");
}

INSTANTIATE_TEST_SUITE_P(KWin, UnderKWin, testing::Values(kFoot, kXterm),
                         [](const testing::TestParamInfo<ClientCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velvane::kwin
