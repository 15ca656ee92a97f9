// A stand-in for KWin's org.kde.KWin.ScreenShot2 on a private bus: it answers CaptureWindow
// as the test sets (a description and known pixels written to the pipe after the reply, as KWin
// does, or an error, or nothing, or it quits mid-call), and refuses callers by their executable
// as KWin up to 6.7 does.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dbus/bus.hpp"
#include "tests/support/served_peer.hpp"

namespace velvane::testing_support {

// One key of the reply's a{sv}.
struct Field {
    std::string key;
    // Becomes the variant's signature in reply() and picks what is sent: number for 'u' and 'i',
    // text for 's', real for 'd'.
    char type;  // 'u', 'i', 's' or 'd'
    std::uint32_t number = 0;
    std::string text;
    double real = 0;
};
inline Field u(const std::string& key, std::uint32_t value) { return {key, 'u', value, "", 0}; }
// The 32 bits go out unchanged and are read as signed, so a negative value is passed wrapped:
// 4294967295 arrives as -1.
inline Field i(const std::string& key, std::uint32_t value) { return {key, 'i', value, "", 0}; }
inline Field s(const std::string& key, const std::string& value) { return {key, 's', 0, value, 0}; }
inline Field d(const std::string& key, double value) { return {key, 'd', 0, "", value}; }

// What the stand-in does with the pipe after its reply.
enum class PipeEnd { closed, kept_open, endless };

struct Answer {
    std::string error;  // an error reply's name; empty: the reply `fields`
    std::vector<Field> fields;
    std::vector<unsigned char> pixels;
    PipeEnd end = PipeEnd::closed;
    bool silent = false;  // answers nothing at all
    bool quits = false;   // holds the call unanswered and leaves the bus, as a KWin that quits
};

// A raw 2x2 description as KWin 6.7 sends a window's: RGBA8888_Premultiplied.
inline std::vector<Field> raw_fields(std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                                     std::uint32_t format = 18) {
    // Nothing ties stride to width or to the pixels a test supplies, so a case can describe an
    // image its bytes don't match; a tight 2x2 one at 4 bytes a pixel has stride 8.
    return {s("type", "raw"), u("format", format), u("width", width), u("height", height),
            u("stride", stride), d("scale", 1.0), s("windowId", "{x}")};
}

class FakeScreenShot2 {
public:
    struct Call {
        std::string window_id, exe;
        // These values stand when the caller leaves an option out: an omitted include-shadow is
        // recorded as true.
        bool decoration = false, shadow = true, cursor = true, native = true;
    };

    // `allowed_exe`: when set, any caller whose executable is another is refused NoAuthorized.
    FakeScreenShot2(const std::string& address, Answer answer, std::string allowed_exe = "")
        : answer_(std::move(answer)), allowed_exe_(std::move(allowed_exe)),
          peer_(address, {"org.kde.KWin.ScreenShot2"},
                {{"/org/kde/KWin/ScreenShot2", [this](dbus::Message& call) { serve(call); }}}) {
        signal(SIGPIPE, SIG_IGN);
    }
    ~FakeScreenShot2() {
        stop_ = true;
        peer_.leave();
        for (auto& writer : writers_) writer.join();
    }
    FakeScreenShot2(const FakeScreenShot2&) = delete;
    FakeScreenShot2& operator=(const FakeScreenShot2&) = delete;

    std::vector<Call> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    static std::string exe_of(pid_t pid) {
        char target[PATH_MAX];
        // readlink adds no terminating zero, so its length sets the string's end. A failure, such
        // as a process already gone, gives "", which differs from any allowed_exe_ that is set.
        const ssize_t length = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target);
        return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
    }

    static void read_options(sd_bus_message* m, Call& call) {
        sd_bus_message_enter_container(m, 'a', "{sv}");
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* key = nullptr;
            int value = 0;
            sd_bus_message_read(m, "s", &key);
            // sd-bus stores a D-Bus boolean as an int, so value can't be a bool.
            sd_bus_message_read(m, "v", "b", &value);
            const std::string name = key;
            if (name == "include-decoration") call.decoration = value;
            if (name == "include-shadow") call.shadow = value;
            if (name == "include-cursor") call.cursor = value;
            if (name == "native-resolution") call.native = value;
            sd_bus_message_exit_container(m);
        }
        sd_bus_message_exit_container(m);
    }

    void serve(dbus::Message& message) {
        sd_bus_message* m = message.get();
        if (!sd_bus_message_is_method_call(m, "org.kde.KWin.ScreenShot2", "CaptureWindow")) return;
        Call call;
        const char* id = nullptr;
        sd_bus_message_read(m, "s", &id);
        call.window_id = id ? id : "";
        read_options(m, call);
        int fd = -1;
        sd_bus_message_read(m, "h", &fd);
        sd_bus_creds* creds = nullptr;
        pid_t pid = 0;
        if (sd_bus_query_sender_creds(m, SD_BUS_CREDS_PID, &creds) >= 0) sd_bus_creds_get_pid(creds, &pid);
        sd_bus_creds_unref(creds);
        call.exe = exe_of(pid);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back(call);
        }
        if (!allowed_exe_.empty() && call.exe != allowed_exe_) {
            sd_bus_reply_method_errorf(m, "org.kde.KWin.ScreenShot2.Error.NoAuthorized",
                                       "The process is not authorized to take a screenshot");
            return;
        }
        if (answer_.silent) return;
        if (answer_.quits) return peer_.leave();
        if (!answer_.error.empty()) {
            sd_bus_reply_method_errorf(m, answer_.error.c_str(), "the stand-in's error");
            return;
        }
        reply(m);
        const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        writers_.emplace_back([this, copy] { write_pixels(copy); });
    }

    void reply(sd_bus_message* call) {
        sd_bus_message* reply = nullptr;
        sd_bus_message_new_method_return(call, &reply);
        sd_bus_message_open_container(reply, 'a', "{sv}");
        for (const auto& field : answer_.fields) {
            const char type[] = {field.type, 0};
            sd_bus_message_open_container(reply, 'e', "sv");
            sd_bus_message_append_basic(reply, 's', field.key.c_str());
            sd_bus_message_open_container(reply, 'v', type);
            if (field.type == 's') sd_bus_message_append_basic(reply, 's', field.text.c_str());
            if (field.type == 'd') sd_bus_message_append_basic(reply, 'd', &field.real);
            if (field.type == 'u' || field.type == 'i') sd_bus_message_append_basic(reply, field.type, &field.number);
            sd_bus_message_close_container(reply);
            sd_bus_message_close_container(reply);
        }
        sd_bus_message_close_container(reply);
        sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
    }

    static bool write_all(int fd, const std::vector<unsigned char>& bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            // A pipe may take part of the bytes, so the next write goes on from done. With no
            // bytes at all the result is true without a write.
            const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
            if (count <= 0) return false;
            done += static_cast<std::size_t>(count);
        }
        return true;
    }

    void write_pixels(int fd) {
        // Turns false when a write fails, as after the reader has closed its end, and that ends
        // the endless case.
        bool open = write_all(fd, answer_.pixels);
        while (open && answer_.end == PipeEnd::endless && !stop_) open = write_all(fd, answer_.pixels);
        // Held past any capture's deadline, but not forever: a reader that ignores its deadline
        // then shows as a slow capture instead of a hung test.
        const auto release = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (answer_.end == PipeEnd::kept_open && !stop_ && std::chrono::steady_clock::now() < release)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        close(fd);
    }

    Answer answer_;
    std::string allowed_exe_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> writers_;  // touched by the serving thread alone until it is joined
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    // Last, so that it is served once everything its handler uses is made, and gone first.
    testing_support::ServedPeer peer_;
};

}  // namespace velvane::testing_support
