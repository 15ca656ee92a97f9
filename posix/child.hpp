// A child process velvane starts, and the one owner that reaps it on every path.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velvane::posix {

// What the child's descriptors are made before its program starts.
class SpawnActions {
public:
    SpawnActions();
    ~SpawnActions();
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    SpawnActions& open(int fd, const char* path, int flags);
    SpawnActions& dup2(int from, int to);
    // Where the C library can, every descriptor from `lowest` up is closed, so that whatever
    // else the parent holds open without close-on-exec stays out of the child.
    SpawnActions& close_from(int lowest);

    const posix_spawn_file_actions_t* get() const noexcept { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// A started child: killed (SIGKILL) and reaped with the object unless it has been waited for,
// so no path, an exception's included, leaves it running or a zombie.
class Child {
public:
    enum class Lookup { exact_path, search_path };

    // Starts `argv[0]` (looked up on PATH with `search_path`) with `argv` and this process's
    // environment. Throws std::system_error with posix_spawn's error number when it cannot.
    Child(const std::vector<std::string>& argv, const SpawnActions& actions, Lookup lookup);
    ~Child();
    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The wait status once the child has ended (the same again on a later call), or nullopt if
    // it has not by `deadline` (it is still this object's then). Throws std::system_error when
    // waitpid fails, std::logic_error for a child moved to another owner.
    std::optional<int> wait_until(std::chrono::steady_clock::time_point deadline);

    pid_t pid() const noexcept { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace velvane::posix
