// A stand-in for sway's IPC socket: it reads one message per entry of its script and answers
// with that entry's bytes, then closes the connection, keeps it for the next entry, or keeps
// it open without a word more until the test ends (the next entry then waits for a new one).
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temporary_folder.hpp"

namespace velvane::wayland::testing_support {

// One header of the i3-ipc framing with any length and type.
inline std::string frame(std::uint32_t type, const std::string& payload,
                         std::uint32_t length_told = UINT32_MAX) {
    // UINT32_MAX stands for the payload's real size. Another value is written as given, so a
    // header can promise more than follows: 4096 before a payload of 9 bytes looks like a reply
    // cut short.
    std::uint32_t length = length_told == UINT32_MAX ? static_cast<std::uint32_t>(payload.size())
                                                      : length_told;
    std::string bytes = "i3-ipc";
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    return bytes + payload;
}

enum class After { close, keep, silent };

struct Answer {
    std::string bytes;
    After after = After::close;
};

// The script is played by one background thread. received_ is what that thread and the test share
// while it runs, so both sides take lock_ for it.
class FakeSway {
public:
    explicit FakeSway(std::vector<Answer> script) : script_(std::move(script)), path_(directory_ / "ipc.sock") {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path_.c_str());
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        if (pipe(stop_) != 0) std::abort();
        // Started last: serve() needs the listening socket and the stop pipe, and a client can
        // connect as soon as the constructor returns.
        thread_ = std::thread([this] { serve(); });
    }
    // The byte in the stop pipe is never read, so it ends the current wait and each later one. The
    // join comes before the closes because the thread still polls these descriptors.
    ~FakeSway() {
        (void)!write(stop_[1], "x", 1);
        thread_.join();
        for (int fd : {listener_, stop_[0], stop_[1]}) close(fd);
    }
    FakeSway(const FakeSway&) = delete;
    FakeSway& operator=(const FakeSway&) = delete;

    const std::string& path() const { return path_; }
    // The last message received, header included.
    std::string received() const {
        std::lock_guard<std::mutex> hold(lock_);
        return received_;
    }

private:
    // Blocks without a time limit until fd has something to report or the test ends; false means
    // stop, even if fd is ready too.
    bool wait(int fd) {
        pollfd fds[] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        return poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN);
    }

    void serve() {
        std::vector<int> silent;
        int client = -1;
        for (const Answer& answer : script_) {
            if (client < 0) {
                if (!wait(listener_)) break;
                client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            }
            read_message(client);
            (void)!send(client, answer.bytes.data(), answer.bytes.size(), MSG_NOSIGNAL);
            // client stays set, so the next entry reads from this connection instead of accepting
            // another.
            if (answer.after == After::keep) continue;
            if (answer.after == After::silent) {
                silent.push_back(client);
            } else {
                close(client);
            }
            client = -1;
        }
        // Holds kept and silent connections open after the script has run out, so the client sees
        // no end of stream before the destructor runs.
        wait(stop_[0]);
        if (client >= 0) close(client);
        for (int fd : silent) close(fd);
    }

    void read_message(int client) {
        std::string bytes;
        char buffer[4096];
        // The header takes 14 bytes: 6 of magic, 4 of length, 4 of type. length_of is evaluated
        // only once they are all in; a payload of 5 then ends the loop at 19. An early return
        // leaves received_ as it was.
        while (bytes.size() < 14 || bytes.size() < 14 + length_of(bytes)) {
            if (!wait(client)) return;
            ssize_t count = recv(client, buffer, sizeof buffer, 0);
            if (count <= 0) return;
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
        std::lock_guard<std::mutex> hold(lock_);
        received_ = bytes;
    }

    // Needs at least 10 bytes. The length starts at offset 6, which is not aligned for a uint32,
    // hence the memcpy.
    static std::uint32_t length_of(const std::string& bytes) {
        std::uint32_t length;
        std::memcpy(&length, bytes.data() + 6, sizeof length);
        return length;
    }

    std::vector<Answer> script_;
    ::velvane::testing_support::TemporaryFolder directory_{"fake-sway"};
    // Built from directory_, so it must stay declared after it.
    std::string path_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    mutable std::mutex lock_;
    std::string received_;
    std::thread thread_;
};

}  // namespace velvane::wayland::testing_support
