// A session bus of the test's own: a dbus-daemon started and stopped by pid, its address read
// from the descriptor it prints it to.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "tests/processes.hpp"

namespace velvane::testing_support {

class PrivateBus {
public:
    PrivateBus() : daemon_(start(address_)) {}
    const std::string& address() const noexcept { return address_; }
    pid_t pid() const noexcept { return daemon_.pid(); }

private:
    // Starts the daemon with a pipe's writing end as the one descriptor it inherits, and reads
    // the address line it prints there.
    static Process start(std::string& address) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for dbus-daemon");
        fcntl(ends[1], F_SETFD, 0);
        Process daemon({"dbus-daemon", "--session", "--nofork",
                        "--print-address=" + std::to_string(ends[1])});
        close(ends[1]);
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        char chunk[256];
        while (address.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd waiting{ends[0], POLLIN, 0};
            if (poll(&waiting, 1, 100) <= 0) continue;
            const ssize_t count = read(ends[0], chunk, sizeof chunk);
            if (count <= 0) break;
            address.append(chunk, static_cast<std::size_t>(count));
        }
        close(ends[0]);
        if (address.find('\n') == std::string::npos)
            throw std::runtime_error("dbus-daemon printed no address");
        address.resize(address.find('\n'));
        return daemon;
    }

    std::string address_;
    Process daemon_;
};

}  // namespace velvane::testing_support
