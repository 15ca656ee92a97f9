// A read loop over a non-blocking descriptor, waiting in poll(2) for what has not come yet.
#include "posix/read_to_end.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velvane::posix {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr std::size_t kFirstReservation = std::size_t{64} << 20;

// Rounding up keeps a remaining 0.4 ms from becoming a zero wait that would spin. The upper clamp
// keeps the count within an int; a deadline further off than a minute is reached in several waits.
int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

ReadToEnd failed(ReadToEnd::End end, int error) { return {end, {}, error}; }

}  // namespace

ReadToEnd read_to_end(int fd, std::size_t limit, Clock::time_point deadline) {
    ReadToEnd result;
    auto& bytes = result.bytes;
    // One byte of room past the limit tells a descriptor that carries too much.
    const std::size_t room_for_all = limit == static_cast<std::size_t>(-1) ? limit : limit + 1;
    bytes.reserve(std::min(room_for_all, kFirstReservation));
    std::size_t got = 0;
    for (;;) {
        // Stays above zero while `got` is within the limit, so a zero from read means end of file
        // and not an empty request.
        const std::size_t room = std::min(room_for_all - got, kChunk);
        bytes.resize(got + room);
        const ssize_t count = read(fd, bytes.data() + got, room);
        if (count > 0) {
            got += static_cast<std::size_t>(count);
            // With a limit of 10 the room is 11, and the eleventh byte ends the loop here.
            if (got > limit) {
                result.end = ReadToEnd::End::over_limit;
                break;
            }
            continue;
        }
        if (count == 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return failed(ReadToEnd::End::read_failed, errno);
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, milliseconds_until(deadline));
        if (ready < 0 && errno != EINTR) return failed(ReadToEnd::End::wait_failed, errno);
        // A wait cut at 60 seconds also returns zero, so the clock decides.
        if (ready == 0 && Clock::now() >= deadline) {
            result.end = ReadToEnd::End::timed_out;
            break;
        }
    }
    // Drops the zeroed tail that the last resize added and read did not fill.
    bytes.resize(got);
    return result;
}

}  // namespace velvane::posix
