// The capture's path: KWin directly, else the granted helper; KWin's refusals in velvane's terms.
#include "kwin/capture.hpp"

#include <unistd.h>

#include <stdexcept>

#include "core/exceptions.hpp"
#include "core/screenshot.hpp"
#include "kwin/capture_helper.hpp"
#include "kwin/channel.hpp"
#include "kwin/screenshot_call.hpp"
#include "kwin/screenshot_pipe.hpp"
#include "kwin/screenshot_pixels.hpp"
#include "posix/shell_word.hpp"

namespace velvane::kwin {
namespace {

// Closes both permission messages, so a user on a newer KWin isn't sent after a grant that only
// versions up to 6.7 look at.
const char* const kKWinFrom68 = "KWin from 6.8 needs nothing of the kind.";
// The bus daemon's answer for a peer that left without answering, as the helper relays it.
const char* const kNoReply = "org.freedesktop.DBus.Error.NoReply";
// Asking who owns KWin's name gets time of its own, also after the capture's has passed.
constexpr auto kOwnerTimeout = std::chrono::milliseconds(1000);

// Reached only after the helper itself ran and was refused, since a direct refusal leads to the
// helper first. The path goes through shell_word because the message offers it as a command to
// run.
[[noreturn]] void throw_not_authorized(const std::string& helper) {
    throw core::exceptions::PermissionDeniedException(
        "KWin refused to capture the window (org.kde.KWin.ScreenShot2.Error.NoAuthorized): KWin up "
        "to 6.7 lets only the programs that a desktop file names capture windows. To let velvane's "
        "capture helper (and no other program) capture windows, run once: " +
        posix::shell_word(helper) +
        " --grant (it writes a desktop file into ~/.local/share/applications, or "
        "$XDG_DATA_HOME/applications; --revoke removes it). " + kKWinFrom68);
}

// An empty `helper` means the module's folder could not be found. Otherwise the path that was
// tried is shown, so the user can see what is absent or not executable.
[[noreturn]] void throw_no_helper(const std::string& helper) {
    throw core::exceptions::PermissionDeniedException(
        "KWin refused to capture the window (org.kde.KWin.ScreenShot2.Error.NoAuthorized): KWin up "
        "to 6.7 lets only the programs that a desktop file names capture windows, and velvane's "
        "capture helper, which can be granted that, is not installed beside velvane (" +
        (helper.empty() ? std::string("its folder is unknown") : helper) +
        "); reinstall velvane. " + kKWinFrom68);
}

// Nobody on the bus held the called name. That alone does not tell a stopped KWin from one without
// its plugin, so throw_refusal also asks kwin_runs.
bool is_missing_service(const std::string& name) {
    return name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           name == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

// Here something did answer under the name but lacks the object, interface or method, so
// throw_refusal needs no owner lookup.
bool is_missing_method(const std::string& name) {
    return name == "org.freedesktop.DBus.Error.UnknownObject" ||
           name == "org.freedesktop.DBus.Error.UnknownInterface" ||
           name == "org.freedesktop.DBus.Error.UnknownMethod";
}

// Whether KWin itself is on the bus: ScreenShot2's name is missing both when KWin runs without
// its screenshot plugin and when KWin is gone, and only the second is worth a user's restart.
bool kwin_runs(const dbus::Bus& bus) {
    try {
        // An empty owner means nobody holds the name. The fresh deadline lets a failing capture
        // overrun its own by up to a second.
        return !bus.owner_of(kKWinName, dbus::Clock::now() + kOwnerTimeout).empty();
    } catch (const std::exception&) {
        return true;  // the bus cannot tell: the plugin's absence is the likelier answer
    }
}

// Shared by both ways a vanished KWin shows up: PeerLeftError on the direct call, and the NoReply
// error name, which the helper can relay.
[[noreturn]] void throw_kwin_quit() {
    throw std::runtime_error("KWin quit during velvane's capture of the window (it left the session "
                             "bus without answering, " + std::string(kNoReply) + ")");
}

// The error reply `name` (`reason` its text) that KWin, or the bus on its behalf, gave the
// capture, as velvane reports it.
[[noreturn]] void throw_refusal(const dbus::Bus& bus, const std::string& name, const std::string& reason,
                                const CaptureSettings& settings) {
    if (name == kNotAuthorized) throw_not_authorized(settings.helper);
    if (name == kInvalidWindow) throw core::exceptions::WindowDoesNotValidException("Window does not valid");
    if (name == kCancelled)
        throw std::runtime_error(
            "KWin cancelled the capture of the window (org.kde.KWin.ScreenShot2.Error.Cancelled): "
            "KWin captures only while it composites with OpenGL, so a session without GPU "
            "compositing (QPainter, no render node) answers every capture so, as it does for a "
            "window that is kept out of captures");
    if (name == kNoReply) throw_kwin_quit();
    // The order matters: with ServiceUnknown and KWin's name still owned, this test fails and the
    // next one blames the plugin. With no owner, it stops here.
    if (is_missing_service(name) && !kwin_runs(bus))
        throw std::runtime_error("KWin is not running on this session bus (nobody owns " +
                                 std::string(kKWinName) + ", " + name + ")");
    if (is_missing_service(name) || is_missing_method(name))
        throw std::runtime_error("KWin offers no window capture on this session bus: its screenshot "
                                 "plugin (org.kde.KWin.ScreenShot2) is not loaded (" + name + ")");
    // With reason "busy" and name "X" the text ends "window: busy (X)"; without a reason it ends
    // "window (X)".
    throw std::runtime_error("KWin refused to capture the window" + (reason.empty() ? "" : ": " + reason) +
                             " (" + name + ")");
}

core::Screenshot read_image(Pipe& pipe, const ImageDescription& image, core::Size frame,
                            dbus::Clock::time_point deadline) {
    // Every writing end but KWin's is closed now, so the pipe ends when KWin is done.
    pipe.write_end.reset();
    // The byte count comes from KWin's description of the image, not from `frame`, which is only
    // used afterwards in frame_image.
    const std::size_t count = byte_count(image);
    const auto bytes = read_pixels(pipe.read_end.get(), count, deadline);
    return frame_image(bytes.data(), image, frame);
}

core::Screenshot capture_through_helper(const dbus::Bus& bus, const std::string& internal_id,
                                        core::Size frame, const CaptureSettings& settings,
                                        dbus::Clock::time_point deadline) {
    // Checked before a pipe or process is made, so a missing helper gives installation advice
    // instead of a spawn error.
    if (settings.helper.empty() || access(settings.helper.c_str(), X_OK) != 0)
        throw_no_helper(settings.helper);
    // A pipe of its own, so nothing from the refused direct call can mix with these pixels.
    Pipe pipe = make_pixel_pipe();
    // The helper has ended and its copies of the writing end are closed when this returns, which
    // read_image relies on to see the pipe end.
    const auto report = run_capture_helper(settings.helper, internal_id, pipe.write_end.get(), deadline);
    switch (report.kind) {
        case CaptureReport::Kind::image: return read_image(pipe, report.image, frame, deadline);
        case CaptureReport::Kind::refused:
            // Never returns, so this case cannot fall through into the next. A NoAuthorized here
            // yields the advice to run --grant.
            throw_refusal(bus, report.error_name, report.message, settings);
        case CaptureReport::Kind::failed: break;
    }
    throw std::runtime_error("velvane's capture helper failed: " + report.message);
}

}  // namespace

// The helper path may be "", which is no error yet: it matters only if KWin refuses the direct
// call.
CaptureSettings default_capture_settings() { return {installed_helper_path(), std::chrono::seconds(10)}; }

core::Screenshot capture_window(const dbus::Bus& bus, const std::string& internal_id, core::Size frame) {
    return capture_window(bus, internal_id, frame, default_capture_settings());
}

core::Screenshot capture_window(const dbus::Bus& bus, const std::string& internal_id,
                                core::Size frame, const CaptureSettings& settings) {
    // Rejects a malformed id before it reaches the bus or the helper's argument list; the message
    // quotes at most 64 bytes of it.
    if (!is_window_id(internal_id))
        throw std::invalid_argument("\"" + internal_id.substr(0, 64) + "\" is not a KWin window id");
    if (frame.get_width() < 1 || frame.get_height() < 1)
        throw core::exceptions::InvalidSizeException(frame.get_width(), frame.get_height());
    // One deadline covers the direct call, the helper and the pixels: if a refusal takes 2 of 10
    // seconds, the helper's run and the reading share the other 8.
    const auto deadline = dbus::Clock::now() + settings.timeout;
    Pipe pipe = make_pixel_pipe();
    try {
        const auto image = call_capture_window(bus, internal_id, pipe.write_end.get(), deadline);
        return read_image(pipe, image, frame, deadline);
    } catch (const dbus::CallError& error) {
        // Only NoAuthorized leaves the try block without throwing, and so reaches the helper
        // below. Any other refusal would not change with another caller and is reported at once.
        if (error.name() != kNotAuthorized) throw_refusal(bus, error.name(), error.reason(), settings);
    } catch (const dbus::PeerLeftError&) {
        throw_kwin_quit();
    } catch (const dbus::TimeoutError&) {
        // Reports the whole allowance, "10000 ms" by default, rather than the part that was left
        // when the wait began.
        throw dbus::TimeoutError("KWin did not answer within " + std::to_string(settings.timeout.count()) +
                                 " ms (capturing the window)");
    }
    return capture_through_helper(bus, internal_id, frame, settings, deadline);
}

}  // namespace velvane::kwin
