// Pipes made close-on-exec, and the pixels read off one with poll() until it closes.
#include "kwin/screenshot_pipe.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace velvane::kwin {
namespace {

// NOTE: KWin writes through a buffered, non-blocking file on its side; a pipe that holds more
// leaves it waiting less on velvane between writes. Linux lets an ordinary user go to 1 MiB.
constexpr int kPipeCapacity = 1 << 20;
constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kUsualImage = std::size_t{64} << 20;

int milliseconds_until(dbus::Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - dbus::Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

std::string progress(std::size_t got, std::size_t expected) {
    return std::to_string(got) + " of the " + std::to_string(expected) + " bytes";
}

}  // namespace

Pipe make_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("velvane cannot make a pipe for the capture: ") +
                                 std::strerror(errno));
    Pipe pipe{posix::UniqueFd(ends[0]), posix::UniqueFd(ends[1])};
    const int flags = fcntl(ends[0], F_GETFL);
    if (flags < 0 || fcntl(ends[0], F_SETFL, flags | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("velvane cannot set up the capture's pipe: ") +
                                 std::strerror(errno));
    return pipe;
}

Pipe make_pixel_pipe() {
    Pipe pipe = make_pipe();
    // A smaller pipe works all the same, only in more rounds.
    (void)fcntl(pipe.write_end.get(), F_SETPIPE_SZ, kPipeCapacity);
    return pipe;
}

std::vector<unsigned char> read_pixels(int read_end, std::size_t expected,
                                       dbus::Clock::time_point deadline) {
    std::vector<unsigned char> bytes;
    // Room for a usual window at once; an image described larger grows only as its bytes come.
    bytes.reserve(std::min(expected + 1, kUsualImage));
    std::size_t got = 0;
    for (;;) {
        // One byte of room past the image tells a pipe that carries too much.
        const std::size_t room = std::min(expected + 1 - got, kChunk);
        bytes.resize(got + room);
        const ssize_t count = read(read_end, bytes.data() + got, room);
        if (count > 0) {
            got += static_cast<std::size_t>(count);
            if (got > expected)
                throw std::runtime_error("KWin's pipe carried more than the " +
                                         std::to_string(expected) +
                                         " bytes its reply described for the window's image");
            continue;
        }
        if (count == 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN)
            throw std::runtime_error(std::string("velvane could not read the window's image: ") +
                                     std::strerror(errno));
        pollfd waiting{read_end, POLLIN, 0};
        const int ready = poll(&waiting, 1, milliseconds_until(deadline));
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error(std::string("velvane could not wait for the window's image: ") +
                                     std::strerror(errno));
        if (ready == 0 && dbus::Clock::now() >= deadline)
            throw std::runtime_error("KWin sent " + progress(got, expected) +
                                     " of the window's image and did not close its pipe in time");
    }
    if (got < expected)
        throw std::runtime_error("KWin's pipe closed after " + progress(got, expected) +
                                 " of the window's image");
    bytes.resize(got);
    return bytes;
}

}  // namespace velvane::kwin
