// velvane's capture helper: the one program a user grants KWin's screenshot interface to, so
// that the Python interpreter never needs that grant. It captures one window, named by its KWin
// id, into the pipe its caller hands it as descriptor 3, and reports KWin's answer on one line;
// --grant and --revoke write and remove the desktop file that KWin up to 6.7 asks for.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kwin/capture_program/grant.hpp"
#include "kwin/capture_report.hpp"
#include "kwin/screenshot_call.hpp"

namespace {

using velvane::kwin::CaptureReport;

constexpr int kPipeDescriptor = 3;
// Below the module's own deadline, so that the module hears KWin's answer rather than its own.
constexpr auto kDeadline = std::chrono::seconds(8);

enum Exit { kCaptured = 0, kRefused = 1, kFailed = 2 };

int report(const CaptureReport& outcome, int code) {
    const std::string line = velvane::kwin::format_report(outcome);
    std::fwrite(line.data(), 1, line.size(), stdout);
    return std::fflush(stdout) == 0 ? code : kFailed;
}

int failed(const std::string& message) {
    CaptureReport outcome;
    outcome.message = message;
    return report(outcome, kFailed);
}

// KWin's error reply, or the bus daemon's for it: its name and its own text.
int refused(const std::string& name, const std::string& reason) {
    CaptureReport outcome;
    outcome.kind = CaptureReport::Kind::refused;
    outcome.error_name = name;
    outcome.message = reason;
    return report(outcome, kRefused);
}

// Descriptor 3 is a pipe open for writing, as the module hands it over.
bool holds_writing_pipe() {
    struct stat status {};
    if (fstat(kPipeDescriptor, &status) != 0 || !S_ISFIFO(status.st_mode)) return false;
    const int flags = fcntl(kPipeDescriptor, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) == O_WRONLY;
}

int capture(const std::string& window_id) {
    if (!holds_writing_pipe())
        return failed("velvane-kwin-capture needs the pixels' pipe open for writing as its descriptor 3");
    try {
        const auto deadline = velvane::dbus::Clock::now() + kDeadline;
        auto bus = velvane::dbus::Bus::session(deadline);
        CaptureReport outcome;
        outcome.kind = CaptureReport::Kind::image;
        outcome.image = velvane::kwin::call_capture_window(bus, window_id, kPipeDescriptor, deadline);
        // KWin holds its own copy of the pipe; this one closing lets the reader see the end.
        close(kPipeDescriptor);
        return report(outcome, kCaptured);
    } catch (const velvane::dbus::CallError& error) {
        return refused(error.name(), error.reason());
    } catch (const velvane::dbus::PeerLeftError&) {
        // Relayed as the bus daemon said it, so that the module words it as for its own call.
        return refused("org.freedesktop.DBus.Error.NoReply", "KWin left the session bus without answering");
    } catch (const velvane::dbus::TimeoutError&) {
        const auto waited = std::chrono::milliseconds(kDeadline).count();
        return failed("KWin did not answer within " + std::to_string(waited) + " ms (capturing the window)");
    } catch (const std::exception& error) {
        return failed(error.what());
    }
}

// The usage on standard output for --help (exit 0), on standard error for a mistake.
int usage(std::FILE* out, int code) {
    std::fputs("usage: velvane-kwin-capture --grant | --revoke | --help\n"
               "  --grant   lets this program capture windows under KWin 5.27 to 6.7: writes a\n"
               "            desktop file into $XDG_DATA_HOME/applications (by default\n"
               "            ~/.local/share/applications), rebuilds KDE's cache with the running\n"
               "            KWin's kbuildsycoca5 or kbuildsycoca6, and returns once KWin honours it\n"
               "  --revoke  removes that desktop file again\n"
               "KWin grants this program's file, not whoever runs it: once granted, any program\n"
               "of yours that runs this helper can capture any window of your session.\n"
               "velvane runs it with a window's KWin id to capture that window.\n",
               out);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return usage(stderr, kFailed);
    const std::string argument = argv[1];
    if (argument == "--help" || argument == "-h") return usage(stdout, 0);
    if (argument == "--grant") return velvane::kwin::grant();
    if (argument == "--revoke") return velvane::kwin::revoke();
    if (velvane::kwin::is_window_id(argument)) return capture(argument);
    return usage(stderr, kFailed);
}
