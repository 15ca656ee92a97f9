// A private session bus for a test: a dbus-daemon of its own, stopped with the object. The
// D-Bus channels' tests run their stand-in desktops (served_peer.hpp) and real ones on it.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbus/bus.hpp"
#include "posix/unique_fd.hpp"
#include "tests/processes.hpp"

namespace velvane::testing_support {

class PrivateBus {
public:
    // Starts the daemon, without the sanitizers' preloaded runtime as every program a test
    // starts, and waits (bounded) for the address it prints.
    PrivateBus() {
        int ends[2];
        if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
        posix::UniqueFd reading(ends[0]), writing(ends[1]);
        daemon_.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                                 "--print-address=" + std::to_string(writing.get())},
                        Environment{{"LD_PRELOAD", std::nullopt}});
        // Closed here, so that the pipe ends when the daemon does: a daemon that dies printing
        // nothing is seen at once.
        writing.reset();
        address_ = read_line(reading.get());
        if (address_.empty()) throw std::runtime_error("dbus-daemon printed no address");
    }

    const std::string& address() const noexcept { return address_; }
    // A new connection to it, greeted.
    dbus::Bus connect() const { return dbus::Bus::at(address_, dbus::Clock::now() + kDeadline); }
    // Ends the daemon: every connection to it is lost.
    void stop() { daemon_.reset(); }

private:
    static std::string read_line(int fd) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < end) {
            pollfd readable{fd, POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            char c;
            if (read(fd, &c, 1) != 1 || c == '\n') break;
            line += c;
        }
        return line;
    }

    std::optional<Process> daemon_;
    std::string address_;
};

}  // namespace velvane::testing_support
