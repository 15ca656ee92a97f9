// Reading a descriptor until every writer has closed it, bounded in bytes and in time.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace velvane::posix {

struct ReadToEnd {
    enum class End {
        closed,       // every writer closed it: `bytes` is all it carried
        over_limit,   // it carried more than the limit (`bytes` holds one byte more)
        timed_out,    // still open at the deadline
        read_failed,  // read(2) failed: `error` is its errno
        wait_failed,  // poll(2) failed: `error` is its errno
    };
    End end = End::closed;
    std::vector<unsigned char> bytes;
    int error = 0;
};

// Reads the non-blocking descriptor `fd` until it closes, carries more than `limit` bytes, or
// `deadline` passes, whichever comes first; the caller says what each end means. Memory
// grows only as bytes come, past a first reservation of at most 64 MiB.
ReadToEnd read_to_end(int fd, std::size_t limit, std::chrono::steady_clock::time_point deadline);

}  // namespace velvane::posix
