// The posix tests' pipes, and what a child writes on one.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "posix/child.hpp"
#include "posix/read_to_end.hpp"
#include "posix/unique_fd.hpp"

namespace velvane::posix::testing {

constexpr auto kPatience = std::chrono::seconds(10);

struct Pipe {
    UniqueFd read_end, write_end;
};

// Both ends close-on-exec; the reading end does not block.
inline Pipe nonblocking_pipe() {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    EXPECT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

inline std::string text_of(const ReadToEnd& read) { return std::string(read.bytes.begin(), read.bytes.end()); }

// What `argv` (found on PATH) writes until it ends, to the writing end of `pipe`, which
// `actions` hands it; the test's own copy of that end is closed first.
inline std::string output_of(const std::vector<std::string>& argv, const SpawnActions& actions, Pipe& pipe) {
    Child child(argv, actions, Child::Lookup::search_path);
    pipe.write_end.reset();
    auto read = read_to_end(pipe.read_end.get(), 1 << 20, std::chrono::steady_clock::now() + kPatience);
    EXPECT_EQ(read.end, ReadToEnd::End::closed);
    EXPECT_TRUE(child.wait_until(std::chrono::steady_clock::now() + kPatience));
    return text_of(read);
}

// The same with only its standard output on the pipe, and /dev/null for its input.
inline std::string output_of(const std::vector<std::string>& argv) {
    Pipe pipe = nonblocking_pipe();
    SpawnActions actions;
    actions.open(STDIN_FILENO, "/dev/null", O_RDONLY).dup2(pipe.write_end.get(), STDOUT_FILENO);
    return output_of(argv, actions, pipe);
}

}  // namespace velvane::posix::testing
