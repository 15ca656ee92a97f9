// Reading a descriptor to its end: all of it when it closes, and no further than its limit or deadline.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "posix/child.hpp"
#include "posix/read_to_end.hpp"
#include "posix/unique_fd.hpp"
#include "tests/posix/pipes.hpp"

namespace {

using namespace velvane::posix;
using namespace velvane::posix::testing;
using Clock = std::chrono::steady_clock;

struct Written {
    const char* name;
    std::string bytes;
    std::size_t limit;
    bool writer_stays;
    ReadToEnd::End end;
    std::string read;
};

class ReadToEndOf : public ::testing::TestWithParam<Written> {};

TEST_P(ReadToEndOf, EndsAsTheWriterAndTheBoundsSay) {
    const auto& c = GetParam();
    Pipe pipe = nonblocking_pipe();
    ASSERT_EQ(write(pipe.write_end.get(), c.bytes.data(), c.bytes.size()),
              static_cast<ssize_t>(c.bytes.size()));
    if (!c.writer_stays) pipe.write_end.reset();
    const auto deadline = Clock::now() + (c.writer_stays ? std::chrono::milliseconds(50) : kPatience);
    auto read = read_to_end(pipe.read_end.get(), c.limit, deadline);
    EXPECT_EQ(read.end, c.end);
    EXPECT_EQ(text_of(read), c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Pipes, ReadToEndOf,
    ::testing::Values(Written{"Nothing", "", 10, false, ReadToEnd::End::closed, ""},
                      Written{"UnderTheLimit", "abc", 10, false, ReadToEnd::End::closed, "abc"},
                      Written{"JustTheLimit", "hello", 5, false, ReadToEnd::End::closed, "hello"},
                      // One byte more than the limit tells it: the rest is left unread.
                      Written{"OverTheLimit", "hello, world", 5, false, ReadToEnd::End::over_limit,
                              "hello,"},
                      Written{"LimitNothing", "x", 0, false, ReadToEnd::End::over_limit, "x"},
                      // A writer that stays: what came by the deadline is kept.
                      Written{"WriterStaysPastTheDeadline", "part", 10, true, ReadToEnd::End::timed_out,
                              "part"},
                      Written{"WriterStaysNothingCame", "", 10, true, ReadToEnd::End::timed_out, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Many times the pipe's size, written in pieces with pauses: each piece is waited for.
TEST(ReadToEnd, AllOfALongWriteThatComesInPieces) {
    Pipe pipe = nonblocking_pipe();
    std::string sent;
    for (int i = 0; sent.size() < (std::size_t{3} << 20); ++i) sent += std::to_string(i) + ",";
    std::thread writer([&, fd = pipe.write_end.release()] {
        UniqueFd end(fd);
        for (std::size_t at = 0; at < sent.size();) {
            const ssize_t count = write(end.get(), sent.data() + at, std::min<std::size_t>(sent.size() - at, 100000));
            if (count > 0) at += static_cast<std::size_t>(count);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    auto read = read_to_end(pipe.read_end.get(), sent.size(), Clock::now() + kPatience);
    writer.join();
    EXPECT_EQ(read.end, ReadToEnd::End::closed);
    EXPECT_TRUE(text_of(read) == sent) << read.bytes.size() << " of " << sent.size() << " bytes";
}

// A writer that never stops is stopped at the limit, past several chunks of reading.
TEST(ReadToEnd, AnEndlessWriterStopsAtTheLimit) {
    Pipe pipe = nonblocking_pipe();
    SpawnActions actions;
    actions.dup2(pipe.write_end.get(), STDOUT_FILENO);
    Child yes({"yes"}, actions, Child::Lookup::search_path);
    pipe.write_end.reset();
    const std::size_t limit = (std::size_t{5} << 20) + 3;
    auto read = read_to_end(pipe.read_end.get(), limit, Clock::now() + kPatience);
    EXPECT_EQ(read.end, ReadToEnd::End::over_limit);
    EXPECT_EQ(read.bytes.size(), limit + 1);
}

TEST(ReadToEnd, AFailedReadSaysItsNumber) {
    auto read = read_to_end(-1, 10, Clock::now() + kPatience);
    EXPECT_EQ(read.end, ReadToEnd::End::read_failed);
    EXPECT_EQ(read.error, EBADF);
    EXPECT_TRUE(read.bytes.empty());
}

}  // namespace
