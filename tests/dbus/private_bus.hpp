// A private session bus for a test: a dbus-daemon of its own, stopped with the object. The
// D-Bus channels' C++ tests run their stand-in desktops on it.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>

#include "tests/processes.hpp"

namespace velvane::testing_support {

class PrivateBus {
public:
    // Starts the daemon and waits (bounded) for the address it prints.
    PrivateBus() {
        int ends[2];
        if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
        daemon_.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                                 "--nopidfile",
                                                 "--print-address=" + std::to_string(ends[1])});
        close(ends[1]);
        address_ = read_line(ends[0]);
        close(ends[0]);
        if (address_.empty()) throw std::runtime_error("dbus-daemon printed no address");
    }

    const std::string& address() const noexcept { return address_; }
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
