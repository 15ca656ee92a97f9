// The channel to velvane's extension inside GNOME Shell: one session-bus connection per finder,
// every call bounded, the shell's answers and refusals turned into velvane's errors.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "dbus/bus.hpp"

namespace velvane::gnome {

// How long one call to the extension may take, all its waits together.
constexpr std::chrono::milliseconds kCallBudget{3000};
// A capture paints and copies a whole window inside the shell: it gets longer.
constexpr std::chrono::milliseconds kCaptureBudget{6000};

class Shell {
public:
    // The session bus, GNOME Shell on it, and velvane's extension loaded there (else
    // std::runtime_error saying what is missing and what to do).
    Shell();
    // The same over a bus of the caller's (a private bus in the tests).
    Shell(dbus::Bus bus, dbus::Clock::time_point deadline);

    std::string list() const;
    // One window's JSON; WindowDoesNotValidException when the shell has no such window.
    std::string window(std::uint64_t id) const;
    // An action without arguments: "Minimize", "Activate", "Close", ...
    void act(const char* member, std::uint64_t id) const;
    // A move or resize; answers the window's JSON from before the change.
    std::string move(std::uint64_t id, int x, int y) const;
    std::string resize(std::uint64_t id, int width, int height) const;
    // Has the shell write the window's pixels into `fd`; answers the image's JSON.
    std::string capture(std::uint64_t id, int fd) const;

private:
    dbus::Message call_to(const char* member) const;
    // Sends `call`; maps the shell's errors, its disappearance and timeouts to velvane's.
    dbus::Message send(dbus::Message& call, std::chrono::milliseconds budget) const;
    [[noreturn]] void fail(const std::string& member, const std::exception& error,
                           std::chrono::milliseconds budget, bool timed_out) const;

    dbus::Bus bus_;
    // The unique name of the shell this finder talks to: a restarted shell numbers its windows
    // afresh, so an old id never reaches it.
    std::string shell_;
};

}  // namespace velvane::gnome
