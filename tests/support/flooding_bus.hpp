// A bus of the test's own that greets one client and then floods it with messages written in
// large blocks, so that the client's socket never runs dry: a dbus-daemon routes each message
// on its own and is slower than any reader, this is not.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace velvane::testing_support {

// One D-Bus message in the little-endian wire format, with the header fields it is given.
class WireMessage {
public:
    WireMessage(char type, std::uint8_t flags, std::uint32_t serial) {
        bytes_ = {'l', type, static_cast<char>(flags), 1};
        u32(0);  // the body's length, set by finish()
        u32(serial);
        u32(0);  // the header fields' length, set by finish()
    }
    WireMessage& text(char code, char type, const std::string& value) {
        open_field(code, type);
        if (type == 'g') {
            signature(value);
        } else {
            u32(static_cast<std::uint32_t>(value.size()));
            bytes_ += value;
            bytes_ += '\0';
        }
        return *this;
    }
    WireMessage& number(char code, std::uint32_t value) {
        open_field(code, 'u');
        u32(value);
        return *this;
    }
    // The message with `body` (already in wire format) after its header.
    std::string finish(const std::string& body = "") {
        set(12, static_cast<std::uint32_t>(bytes_.size() - 16));
        set(4, static_cast<std::uint32_t>(body.size()));
        pad(8);
        return bytes_ + body;
    }
    static std::string string_body(const std::string& value) {
        WireMessage body;
        body.u32(static_cast<std::uint32_t>(value.size()));
        return body.bytes_ + value + '\0';
    }

private:
    WireMessage() = default;
    void pad(std::size_t to) {
        while (bytes_.size() % to) bytes_ += '\0';
    }
    void u32(std::uint32_t value) {
        pad(4);
        bytes_.append(reinterpret_cast<const char*>(&value), 4);
    }
    void set(std::size_t at, std::uint32_t value) { std::memcpy(&bytes_[at], &value, 4); }
    void signature(const std::string& value) {
        bytes_ += static_cast<char>(value.size());
        bytes_ += value;
        bytes_ += '\0';
    }
    void open_field(char code, char type) {
        pad(8);
        bytes_ += code;
        signature(std::string(1, type));
    }
    std::string bytes_;
};

class FloodingBus {
public:
    // Floods signals, or calls that want no reply, once the client is greeted; until the object
    // goes, or for 30 s at most.
    explicit FloodingBus(bool calls)
        : path_("/tmp/velvane-flooding-bus-" + std::to_string(getpid()) + "-" +
                std::to_string(next_id_++)) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, sizeof address.sun_path - 1);
        unlink(path_.c_str());
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 1) != 0)
            throw std::runtime_error("the flooding bus cannot listen at " + path_);
        thread_ = std::thread([this, calls] { serve(calls); });
    }
    ~FloodingBus() {
        stop_ = true;
        thread_.join();
        close(listener_);
        unlink(path_.c_str());
    }
    FloodingBus(const FloodingBus&) = delete;
    FloodingBus& operator=(const FloodingBus&) = delete;

    std::string address() const { return "unix:path=" + path_; }
    // Whether it is still flooding, and how many bytes it has written since it began.
    bool flooding() const { return flooding_; }
    long flooded() const { return flooded_; }

private:
    static constexpr const char* kClient = ":1.1";

    void serve(bool calls) {
        const int client = accept_client();
        if (client < 0) return;
        // A send buffer far larger than a reader drains between two writes (forced where the
        // test may, as root in the development root): the client's socket never runs dry.
        const int buffer = 64 << 20;
        if (setsockopt(client, SOL_SOCKET, SO_SNDBUFFORCE, &buffer, sizeof buffer) != 0)
            setsockopt(client, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        std::string received;
        if (greet(client, received)) flood(client, calls);
        flooding_ = false;
        close(client);
    }

    int accept_client() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (poll(&waiting, 1, 20) > 0) return accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        return -1;
    }

    // Reads until `enough` holds for what arrived; false when stopped or the client left.
    template <typename Enough>
    bool read_until(int client, std::string& received, Enough enough) {
        char chunk[4096];
        while (!enough(received)) {
            if (stop_) return false;
            pollfd waiting{client, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0) continue;
            const ssize_t count = read(client, chunk, sizeof chunk);
            if (count <= 0) return false;
            received.append(chunk, static_cast<std::size_t>(count));
        }
        return true;
    }

    // The authentication, then the answer to Hello: the client's unique name.
    bool greet(int client, std::string& received) {
        if (!read_until(client, received, [](const std::string& r) { return r.find("BEGIN\r\n") != std::string::npos; }))
            return false;
        // sd-bus asks for EXTERNAL without an initial response and sends its empty DATA at once.
        std::string answer = received.find("DATA\r\n") != std::string::npos ? "DATA\r\n" : "";
        answer += "OK 0123456789abcdef0123456789abcdef\r\n";
        if (received.find("NEGOTIATE_UNIX_FD") != std::string::npos) answer += "AGREE_UNIX_FD\r\n";
        if (!write_all(client, answer)) return false;
        received.erase(0, received.find("BEGIN\r\n") + 7);
        // Hello: a fixed header of 16 bytes, its fields padded to 8, its (empty) body.
        if (!read_until(client, received, [](const std::string& r) { return r.size() >= 16; })) return false;
        std::uint32_t serial = 0, fields = 0;
        std::memcpy(&serial, &received[8], 4);
        std::memcpy(&fields, &received[12], 4);
        const std::size_t hello = 16 + (fields + 7) / 8 * 8;
        if (!read_until(client, received, [hello](const std::string& r) { return r.size() >= hello; })) return false;
        const std::string reply = WireMessage(2, 1, 1)
                                      .number(5, serial)
                                      .text(6, 's', kClient)
                                      .text(7, 's', "org.freedesktop.DBus")
                                      .text(8, 'g', "s")
                                      .finish(WireMessage::string_body(kClient));
        return write_all(client, reply);
    }

    // The same block of messages, over and over, as fast as the client's socket takes it.
    void flood(int client, bool calls) {
        std::string block;
        for (std::uint32_t serial = 2; block.size() < 64 * 1024; ++serial) {
            WireMessage message(calls ? 1 : 4, calls ? 1 : 0, serial);  // a call wants no reply
            message.text(1, 'o', "/flood").text(2, 's', "org.velvane.Flood").text(3, 's', "Ping");
            block += message.text(6, 's', kClient).text(7, 's', ":1.2").finish();
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::size_t at = 0;
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            pollfd waiting{client, POLLOUT, 0};
            if (poll(&waiting, 1, 20) <= 0) continue;
            const ssize_t count = send(client, block.data() + at, block.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (count < 0 && errno != EAGAIN) return;
            if (count <= 0) continue;
            flooded_ += count;
            at = (at + static_cast<std::size_t>(count)) % block.size();
        }
    }

    bool write_all(int client, const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t count = send(client, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (count <= 0) return false;
            at += static_cast<std::size_t>(count);
        }
        return true;
    }

    static inline std::atomic<int> next_id_{0};
    std::string path_;
    int listener_ = -1;
    std::atomic<bool> stop_{false}, flooding_{true};
    std::atomic<long> flooded_{0};
    std::thread thread_;
};

}  // namespace velvane::testing_support
