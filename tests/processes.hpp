// The C++ tests' child processes and the tools they need: the C++ side of tests/processes.py
// and tests/needed.py, the one copy every C++ test uses.
//
// A Process starts a program and, in its destructor, stops it (SIGTERM, then SIGKILL after a
// bounded wait; TerminateProcess on Windows) and reaps it, however the test went.
//
// VELVANE_NEED("sway", "foot") in a test (or its SetUp) leaves the test out when a program is
// not on PATH: a skip naming what is missing, or, under the full test command
// (VELVANE_NEED_EVERY_TOOL=1), a failure naming it. VELVANE_UNAVAILABLE(reason) does the same
// for anything else a test needs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include "windows/win32.hpp"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;
#endif

namespace velvane::testing_support {

// How long a child, a window or an answer may take before the test fails (processes.py's
// DEADLINE).
constexpr auto kDeadline = std::chrono::seconds(10);

// Polls `done` until it holds; false once `deadline` passed without it.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::steady_clock::duration deadline = kDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The full test command (tools/test) runs every suite: a missing tool fails there.
inline bool every_tool_needed() {
    const char* every = std::getenv("VELVANE_NEED_EVERY_TOOL");
    return every && std::string(every) == "1";
}

#if !defined(_WIN32)
inline bool on_path(const std::string& program) {
    const char* value = std::getenv("PATH");
    const std::string path = value ? value : "";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string folder = end > start ? path.substr(start, end - start) : ".";
        if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// "missing: a, b" for the programs not on PATH, as tests/needed.py says it; none when all are.
inline std::optional<std::string> missing_programs(std::initializer_list<const char*> programs) {
    std::string missing;
    for (const char* program : programs) {
        if (on_path(program)) continue;
        missing += (missing.empty() ? "" : ", ") + std::string(program);
    }
    if (missing.empty()) return std::nullopt;
    return "missing: " + missing;
}

// Environment changes for a child: each name set to its value, or with no value removed.
using Environment = std::map<std::string, std::optional<std::string>>;

// A child process, started from PATH with this process's environment changed by `changes`,
// its standard output and errors to /dev/null. Descriptors that are not close-on-exec are
// inherited (a pipe's writing end for Xvfb's -displayfd).
class Process {
public:
    explicit Process(const std::vector<std::string>& args, const Environment& changes = {}) {
        if (args.empty()) throw std::invalid_argument("a process needs a program");
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry) {
            const std::string variable = *entry;
            if (!changes.count(variable.substr(0, variable.find('=')))) env.push_back(variable);
        }
        for (const auto& [name, value] : changes) {
            if (value) env.push_back(name + "=" + *value);
        }
        std::vector<char*> argv, envp;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        for (const std::string& variable : env) envp.push_back(const_cast<char*>(variable.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int error = posix_spawnp(&pid_, args[0].c_str(), &actions, nullptr, argv.data(),
                                       envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            pid_ = -1;
            throw std::runtime_error("could not start " + args[0] + ": " + std::strerror(error));
        }
    }
    ~Process() { stop(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    Process(Process&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}
    Process& operator=(Process&& other) noexcept {
        if (this != &other) {
            stop();
            pid_ = std::exchange(other.pid_, -1);
            status_ = other.status_;
        }
        return *this;
    }

    pid_t pid() const noexcept { return pid_; }

    // Whether it still runs (an ended child is reaped here).
    bool running() {
        if (pid_ <= 0) return false;
        if (waitpid(pid_, &status_, WNOHANG) != pid_) return true;
        pid_ = -1;
        return false;
    }

    // Ends it (SIGTERM, then SIGKILL after `grace`) and reaps it; its wait status, or the one it
    // ended with before.
    int stop(std::chrono::steady_clock::duration grace = std::chrono::seconds(5)) {
        if (!running()) return status_;
        kill(pid_, SIGTERM);
        if (!eventually([this] { return !running(); }, grace)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
};
#else
// A child process of the Windows build: `program` (a path, or empty to take the first word of
// the command line) run with `command_line`; `name` says which in errors.
class Process {
public:
    Process(const std::wstring& program, std::wstring command_line, const std::string& name) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        if (!CreateProcessW(program.empty() ? nullptr : program.c_str(), command_line.data(),
                            nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
            throw std::runtime_error(name + " did not start (error " +
                                     std::to_string(GetLastError()) + ")");
        CloseHandle(process_.hThread);
    }
    ~Process() { stop(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    DWORD id() const noexcept { return process_.dwProcessId; }

    // Whether it ended within `milliseconds`.
    bool ended_within(DWORD milliseconds) const {
        return process_.hProcess && WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0;
    }

    // Ends it if it still runs, and lets its handle go.
    void stop() {
        if (!process_.hProcess) return;
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, 5000);
        CloseHandle(process_.hProcess);
        process_.hProcess = nullptr;
    }

private:
    PROCESS_INFORMATION process_{};
};
#endif

}  // namespace velvane::testing_support

// Leaves the calling test out for `reason`: a skip, or under the full test command a failure
// naming it, as tests/needed.py does. Returns from the calling function.
#define VELVANE_UNAVAILABLE(reason)                                                          \
    do {                                                                                     \
        const std::string velvane_reason_ = (reason);                                        \
        if (::velvane::testing_support::every_tool_needed())                                 \
            GTEST_FAIL() << velvane_reason_ << " (the full test command runs every suite)"; \
        GTEST_SKIP() << velvane_reason_;                                                     \
    } while (0)

// Leaves the calling test out unless every program named is on PATH.
#define VELVANE_NEED(...)                                                                     \
    do {                                                                                      \
        if (auto velvane_missing_ = ::velvane::testing_support::missing_programs({__VA_ARGS__})) \
            VELVANE_UNAVAILABLE(*velvane_missing_);                                           \
    } while (0)
