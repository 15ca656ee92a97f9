// Asking KWin, after a grant, until it honours it: KWin reads a new desktop file a moment after
// KDE's cache is rebuilt, and refuses the helper until then.
#include "kwin/capture_program/grant_check.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>

#include "dbus/bus.hpp"
#include "kwin/screenshot_call.hpp"
#include "posix/unique_fd.hpp"

namespace velvane::kwin {
namespace {

// No window has this id: KWin refuses an ungranted caller before it looks, and answers a
// granted one InvalidWindow.
constexpr const char* kNoWindow = "{00000000-0000-4000-8000-000000000000}";
constexpr auto kRetry = std::chrono::milliseconds(50);

enum class Answer { refused, honoured, no_kwin };

Answer ask(const dbus::Bus& bus, dbus::Clock::time_point deadline) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    const posix::UniqueFd read_end(ends[0]), write_end(ends[1]);
    try {
        call_capture_window(bus, kNoWindow, write_end.get(), deadline);
        return Answer::honoured;
    } catch (const dbus::CallError& error) {
        if (error.name() == kNotAuthorized) return Answer::refused;
        if (error.name() == kInvalidWindow) return Answer::honoured;
        if (error.name() == "org.freedesktop.DBus.Error.ServiceUnknown" ||
            error.name() == "org.freedesktop.DBus.Error.NameHasNoOwner")
            return Answer::no_kwin;
        throw;
    }
}

}  // namespace

std::optional<Dialect> running_kwin_dialect(std::chrono::milliseconds patience) {
    const auto deadline = dbus::Clock::now() + patience;
    try {
        auto bus = dbus::Bus::session(deadline);
        auto call = bus.method_call({"org.kde.KWin", "/KWin", "org.kde.KWin"}, "supportInformation");
        const std::string text = bus.call(call, deadline).read_string();
        try {
            return dialect_of(text);
        } catch (const std::runtime_error&) {
            return Dialect::plasma5;  // older than 5.27: still KDE Frameworks 5's cache
        }
    } catch (const std::runtime_error&) {
        return std::nullopt;  // no bus, no KWin, no answer: the caller tries each cache tool
    }
}

std::string wait_until_honoured(std::chrono::milliseconds patience) {
    const auto deadline = dbus::Clock::now() + patience;
    std::optional<dbus::Bus> bus;
    try {
        bus.emplace(dbus::Bus::session(deadline));
    } catch (const std::runtime_error& error) {
        return std::string("No session bus answered here to ask KWin (") + error.what() +
               "); KWin reads the grant when it starts";
    }
    try {
        for (;;) {
            switch (ask(*bus, deadline)) {
                case Answer::honoured: return "KWin on this session bus honours it now";
                case Answer::no_kwin:
                    return "No KWin on this session bus offers its screenshot interface now; KWin "
                           "reads the grant when it starts";
                case Answer::refused: break;
            }
            if (dbus::Clock::now() + kRetry >= deadline) break;
            std::this_thread::sleep_for(kRetry);
        }
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("KWin on this session bus did not say whether it "
                                             "honours the grant: ") + error.what());
    }
    throw std::runtime_error("KWin on this session bus still refuses this program after " +
                             std::to_string(patience.count() / 1000) +
                             " s (org.kde.KWin.ScreenShot2.Error.NoAuthorized)");
}

}  // namespace velvane::kwin
