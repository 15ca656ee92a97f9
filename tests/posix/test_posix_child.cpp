// A child is reaped on every path: ended or not, waited for or not; its descriptors are the ones asked for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "posix/child.hpp"
#include "posix/unique_fd.hpp"
#include "tests/posix/pipes.hpp"

namespace {

using namespace velvane::posix;
using namespace velvane::posix::testing;
using Clock = std::chrono::steady_clock;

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
            EXPECT_THROW(child.wait_until(Clock::now()), std::logic_error);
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
