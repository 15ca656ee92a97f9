// Starting a child with posix_spawn, waiting for it with a deadline, and reaping it at the end.
#include "posix/child.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace velvane::posix {
namespace {

using Clock = std::chrono::steady_clock;

// The longest pause between two looks at a child that has not ended: short enough for a
// deadline of a few seconds, long enough not to spin.
constexpr auto kLongestPause = std::chrono::milliseconds(20);

}  // namespace

SpawnActions::SpawnActions() { posix_spawn_file_actions_init(&actions_); }

SpawnActions::~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }

SpawnActions& SpawnActions::open(int fd, const char* path, int flags) {
    posix_spawn_file_actions_addopen(&actions_, fd, path, flags, 0);
    return *this;
}

SpawnActions& SpawnActions::dup2(int from, int to) {
    posix_spawn_file_actions_adddup2(&actions_, from, to);
    return *this;
}

SpawnActions& SpawnActions::close_from(int lowest) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions_, lowest);
#else
    (void)lowest;
#endif
    return *this;
}

Child::Child(const std::vector<std::string>& argv, const SpawnActions& actions, Lookup lookup) {
    if (argv.empty()) throw std::invalid_argument("a child needs a program to run");
    std::vector<std::string> words = argv;
    std::vector<char*> pointers;
    for (auto& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    const auto start = lookup == Lookup::search_path ? posix_spawnp : posix_spawn;
    pid_t pid = -1;
    const int error = start(&pid, pointers[0], actions.get(), nullptr, pointers.data(), environ);
    if (error != 0) throw std::system_error(error, std::generic_category(), "posix_spawn");
    pid_ = pid;
}

Child::~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}

std::optional<int> Child::wait_until(Clock::time_point deadline) {
    if (status_) return status_;
    // waitpid(-1) would take any child of the process.
    if (pid_ <= 0) throw std::logic_error("a child moved elsewhere was waited for");
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            status_ = status;
            return status_;
        }
        if (done < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
        const auto now = Clock::now();
        if (now >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
}

}  // namespace velvane::posix
