// Running a program to its end, bounded in time, with what it printed on standard output.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/processes.hpp"

namespace velvane::testing_support {

// run_program fills out while the program runs and status once it is reaped. A program killed by a
// signal keeps -1 along with what it printed; one that can't start or doesn't end in time throws
// instead.
struct ProgramOutput {
    int status = -1;  // the exit status, -1 when it ended otherwise
    std::string out;
};

// Runs `args` (a path or a name on PATH) with this process's environment changed by `changes`,
// standard input and errors on /dev/null.
inline ProgramOutput run_program(const std::vector<std::string>& args, const Environment& changes = {}) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        // Changed variables are left out here and added below if they have a value: LD_PRELOAD set
        // to nullopt disappears, and A set to 1 appears once as A=1.
        if (!changes.count(variable.substr(0, variable.find('=')))) env.push_back(variable);
    }
    for (const auto& [name, value] : changes)
        if (value) env.push_back(name + "=" + *value);
    std::vector<char*> argv, envp;
    // argv and envp point into the strings of args and env, so neither may change until the spawn.
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    for (const auto& variable : env) envp.push_back(const_cast<char*>(variable.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, read would never report the end of the output.
    close(ends[1]);
    if (error != 0) {
        close(ends[0]);
        throw std::runtime_error("could not start " + args[0]);
    }
    ProgramOutput output;
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    char chunk[512];
    for (;;) {
        pollfd waiting{ends[0], POLLIN, 0};
        if (std::chrono::steady_clock::now() > end) break;
        // Waiting in 100 ms steps lets a quiet program still meet the deadline check above.
        if (poll(&waiting, 1, 100) <= 0) continue;
        const ssize_t count = read(ends[0], chunk, sizeof chunk);
        // Zero comes once every writing end is closed, including those inherited by the program's
        // own children.
        if (count <= 0) break;
        output.out.append(chunk, static_cast<std::size_t>(count));
    }
    close(ends[0]);
    int status = 0;
    if (!eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        kill(pid, SIGKILL);
        // Reaps the killed process, so no zombie outlives the exception.
        waitpid(pid, &status, 0);
        throw std::runtime_error(args[0] + " did not end in time");
    }
    if (WIFEXITED(status)) output.status = WEXITSTATUS(status);
    return output;
}

}  // namespace velvane::testing_support
