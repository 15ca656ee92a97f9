// Finding the capture helper beside the module and running it, bounded in time and output.
#include "kwin/capture_helper.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "kwin/screenshot_pipe.hpp"

extern char** environ;

namespace velvane::kwin {
namespace {

// A report is one short line; anything longer is not the helper's.
constexpr std::size_t kMaxReport = 4096;
// The descriptor the helper reads the pixels' pipe from.
constexpr int kPipeDescriptor = 3;

[[noreturn]] void throw_errno(const std::string& what) {
    throw std::runtime_error("velvane could not " + what + ": " + std::strerror(errno));
}

// A copy of `fd` above the standard descriptors and the helper's, close-on-exec, so that the
// child's dup2 never meets a target that is its own source.
posix::UniqueFd high_copy(int fd) {
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    if (copy < 0) throw_errno("prepare the capture helper's descriptors");
    return posix::UniqueFd(copy);
}

// The started helper, killed and reaped on every path that does not wait for it.
class Child {
public:
    explicit Child(pid_t pid) noexcept : pid_(pid) {}
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The wait status once it ended, by `deadline`; throws when it has not.
    int wait(dbus::Clock::time_point deadline) {
        for (;;) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return status;
            }
            if (done < 0 && errno != EINTR) throw_errno("wait for the capture helper");
            if (dbus::Clock::now() >= deadline)
                throw std::runtime_error("velvane's capture helper did not end in time");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    pid_t pid_;
};

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() noexcept { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

pid_t spawn(const std::string& helper, const std::string& window_id, int report_fd, int pipe_fd) {
    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), report_fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), pipe_fd, kPipeDescriptor);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Whatever else the process holds open without close-on-exec stays out of the helper.
    posix_spawn_file_actions_addclosefrom_np(actions.get(), kPipeDescriptor + 1);
#endif
    std::string program = helper, id = window_id;
    char* argv[] = {program.data(), id.data(), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, helper.c_str(), actions.get(), nullptr, argv, environ);
    if (error != 0)
        throw std::runtime_error("velvane could not start its capture helper " + helper + ": " +
                                 std::strerror(error));
    return pid;
}

// The helper's standard output until it closes, at most kMaxReport bytes, by `deadline`.
std::string read_report(int fd, dbus::Clock::time_point deadline) {
    std::string text;
    char chunk[512];
    for (;;) {
        const ssize_t count = read(fd, chunk, sizeof chunk);
        if (count > 0) {
            text.append(chunk, static_cast<std::size_t>(count));
            if (text.size() > kMaxReport)
                throw std::runtime_error("velvane's capture helper answered more than a report");
            continue;
        }
        if (count == 0) return text;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) throw_errno("read the capture helper's answer");
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - dbus::Clock::now());
        pollfd waiting{fd, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, 60000)));
        if (ready < 0 && errno != EINTR) throw_errno("wait for the capture helper's answer");
        if (ready == 0 && dbus::Clock::now() >= deadline)
            throw std::runtime_error("velvane's capture helper did not answer in time");
    }
}

// The resolved path of the file this code is linked into.
std::string file_holding_this_code() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&file_holding_this_code), &info) == 0 || !info.dli_fname)
        return "";
    std::string name = info.dli_fname;
    // The main program goes by the name it was started as, which need not name a file from here.
    if (name.find('/') == std::string::npos) name = "/proc/self/exe";
    char resolved[PATH_MAX];
    if (!realpath(name.c_str(), resolved)) return "";
    return resolved;
}

std::string helper_beside_this_code() {
    const std::string file = file_holding_this_code();
    const auto slash = file.rfind('/');
    if (slash == std::string::npos) return "";
    return file.substr(0, slash + 1) + VELVANE_KWIN_CAPTURE_HELPER;
}

// Resolved as the code is loaded: a name the loader took relative to the current folder means
// what it meant then, whatever folder the program moves to afterwards.
const std::string kInstalledHelper = helper_beside_this_code();

}  // namespace

std::string installed_helper_path() { return kInstalledHelper; }

CaptureReport run_capture_helper(const std::string& helper, const std::string& window_id,
                                 int pipe_write_end, dbus::Clock::time_point deadline) {
    Pipe report = make_pipe();
    posix::UniqueFd report_copy = high_copy(report.write_end.get());
    posix::UniqueFd pipe_copy = high_copy(pipe_write_end);
    report.write_end.reset();
    Child child(spawn(helper, window_id, report_copy.get(), pipe_copy.get()));
    // The helper holds the only writing end of its report now: its exit closes it.
    report_copy.reset();
    const std::string text = read_report(report.read_end.get(), deadline);
    const int status = child.wait(deadline);
    if (WIFSIGNALED(status))
        throw std::runtime_error("velvane's capture helper ended by signal " +
                                 std::to_string(WTERMSIG(status)));
    if (text.empty())
        throw std::runtime_error("velvane's capture helper ended (status " +
                                 std::to_string(WEXITSTATUS(status)) + ") without a report");
    return parse_report(text);
}

}  // namespace velvane::kwin
