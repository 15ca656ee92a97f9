// Pipes made close-on-exec, and the pixels read off one until it closes.
#include "kwin/screenshot_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "posix/read_to_end.hpp"

namespace velvane::kwin {
namespace {

// NOTE: KWin writes through a buffered, non-blocking file on its side; a pipe that holds more
// leaves it waiting less on velvane between writes. Linux lets an ordinary user go to 1 MiB.
constexpr int kPipeCapacity = 1 << 20;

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
    auto read = posix::read_to_end(read_end, expected, deadline);
    const std::size_t got = read.bytes.size();
    switch (read.end) {
        case posix::ReadToEnd::End::closed: break;
        case posix::ReadToEnd::End::over_limit:
            throw std::runtime_error("KWin's pipe carried more than the " + std::to_string(expected) +
                                     " bytes its reply described for the window's image");
        case posix::ReadToEnd::End::timed_out:
            throw std::runtime_error("KWin sent " + progress(got, expected) +
                                     " of the window's image and did not close its pipe in time");
        case posix::ReadToEnd::End::read_failed:
            throw std::runtime_error(std::string("velvane could not read the window's image: ") +
                                     std::strerror(read.error));
        case posix::ReadToEnd::End::wait_failed:
            throw std::runtime_error(std::string("velvane could not wait for the window's image: ") +
                                     std::strerror(read.error));
    }
    if (got < expected)
        throw std::runtime_error("KWin's pipe closed after " + progress(got, expected) +
                                 " of the window's image");
    return std::move(read.bytes);
}

}  // namespace velvane::kwin
