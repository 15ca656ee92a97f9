// A child is reaped on every path: ended or not, waited for or not; its descriptors are the ones asked for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "posix/child.hpp"
#include "posix/read_to_end.hpp"
#include "posix/unique_fd.hpp"

using velvane::posix::Child;
using velvane::posix::ReadToEnd;
using velvane::posix::SpawnActions;
using velvane::posix::UniqueFd;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(10);

// Whether `pid` is still a child of this process, a zombie included, without reaping it.
bool still_a_child(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 ||
           errno != ECHILD;
}

// Blocks until the child has ended, leaving it unreaped (a zombie).
void until_ended(pid_t pid) {
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
}

Child start(std::vector<std::string> argv, const SpawnActions& actions = SpawnActions()) {
    return Child(argv, actions, Child::Lookup::search_path);
}

struct Pipe {
    UniqueFd read_end, write_end;
};

Pipe nonblocking_pipe() {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// What `argv` writes on its standard output, `pipe`'s writing end, read until it ends.
std::string output_of(std::vector<std::string> argv, const SpawnActions& actions, Pipe& pipe) {
    Child child = start(std::move(argv), actions);
    pipe.write_end.reset();
    auto read = velvane::posix::read_to_end(pipe.read_end.get(), 4096, Clock::now() + kPatience);
    EXPECT_EQ(read.end, ReadToEnd::End::closed);
    EXPECT_TRUE(child.wait_until(Clock::now() + kPatience));
    return std::string(read.bytes.begin(), read.bytes.end());
}

TEST(Child, OneThatEndedUnwaitedIsReapedWithItsOwner) {
    pid_t pid = -1;
    {
        Child child = start({"true"});
        pid = child.pid();
        until_ended(pid);
        ASSERT_TRUE(still_a_child(pid));
    }
    EXPECT_FALSE(still_a_child(pid));
}

TEST(Child, OneStillRunningIsStoppedAndReapedWithItsOwner) {
    pid_t pid = -1;
    {
        Child child = start({"sleep", "600"});
        pid = child.pid();
        // Its deadline passes: the child is still running and still owned.
        EXPECT_EQ(child.wait_until(Clock::now() + std::chrono::milliseconds(20)), std::nullopt);
        ASSERT_TRUE(still_a_child(pid));
    }
    EXPECT_FALSE(still_a_child(pid));
}

TEST(Child, OneMovedIsReapedOnceByItsNewOwner) {
    pid_t pid = -1;
    {
        std::optional<Child> moved;
        {
            Child child = start({"sleep", "600"});
            pid = child.pid();
            moved.emplace(std::move(child));
        }
        ASSERT_TRUE(still_a_child(pid));
    }
    EXPECT_FALSE(still_a_child(pid));
}

TEST(Child, WaitingGivesItsStatusEachTime) {
    Child child = start({"sh", "-c", "exit 3"});
    const pid_t pid = child.pid();
    auto status = child.wait_until(Clock::now() + kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 3);
    EXPECT_FALSE(still_a_child(pid));
    EXPECT_EQ(child.wait_until(Clock::now()), status);
}

TEST(Child, AProgramThatCannotStartIsAnErrorWithItsNumber) {
    struct Case {
        std::vector<std::string> argv;
        Child::Lookup lookup;
    };
    for (const auto& [argv, lookup] : {Case{{"/nonexistent/velvane-test-program"}, Child::Lookup::exact_path},
                                       Case{{"velvane-test-program-not-on-path"}, Child::Lookup::search_path}}) {
        try {
            Child child(argv, SpawnActions(), lookup);
            ADD_FAILURE() << argv[0] << " started";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), ENOENT) << argv[0];
        }
    }
    EXPECT_THROW(Child({}, SpawnActions(), Child::Lookup::search_path), std::invalid_argument);
}

TEST(Child, GetsTheDescriptorsAskedForAndNoneOtherLeftOpen) {
    // A descriptor without close-on-exec, as a library elsewhere in the process may leave one.
    UniqueFd null(open("/dev/null", O_RDONLY | O_CLOEXEC));
    UniqueFd stray(fcntl(null.get(), F_DUPFD, 40));
    ASSERT_TRUE(stray);
    const std::string probe = "/proc/self/fd/" + std::to_string(stray.get());
    Pipe pipe = nonblocking_pipe();
    SpawnActions actions;
    actions.open(STDIN_FILENO, "/dev/null", O_RDONLY).dup2(pipe.write_end.get(), STDOUT_FILENO).close_from(3);
    EXPECT_EQ(output_of({"sh", "-c", "if [ -e " + probe + " ]; then echo open; else echo closed; fi"},
                        actions, pipe),
              "closed\n");
}

}  // namespace
