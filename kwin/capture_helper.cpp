// Finding the capture helper beside the module and running it, bounded in time and output.
#include "kwin/capture_helper.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "kwin/screenshot_pipe.hpp"
#include "posix/child.hpp"
#include "posix/module_file.hpp"
#include "posix/read_to_end.hpp"

namespace velvane::kwin {
namespace {

// A report is one short line; anything longer is not the helper's.
constexpr std::size_t kMaxReport = 4096;
// The descriptor the helper reads the pixels' pipe from.
constexpr int kPipeDescriptor = 3;

[[noreturn]] void throw_error(const std::string& what, int error) {
    throw std::runtime_error("velvane could not " + what + ": " + std::strerror(error));
}

// A copy of `fd` above the standard descriptors and the helper's, close-on-exec, so that the
// child's dup2 never meets a target that is its own source.
posix::UniqueFd high_copy(int fd) {
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    if (copy < 0) throw_error("prepare the capture helper's descriptors", errno);
    return posix::UniqueFd(copy);
}

posix::Child spawn(const std::string& helper, const std::string& window_id, int report_fd, int pipe_fd) {
    posix::SpawnActions actions;
    actions.open(STDIN_FILENO, "/dev/null", O_RDONLY)
        .dup2(report_fd, STDOUT_FILENO)
        .open(STDERR_FILENO, "/dev/null", O_WRONLY)
        .dup2(pipe_fd, kPipeDescriptor)
        .close_from(kPipeDescriptor + 1);
    try {
        return posix::Child({helper, window_id}, actions, posix::Child::Lookup::exact_path);
    } catch (const std::system_error& error) {
        throw std::runtime_error("velvane could not start its capture helper " + helper + ": " +
                                 std::strerror(error.code().value()));
    }
}

// The helper's standard output until it closes, at most kMaxReport bytes, by `deadline`.
std::string read_report(int fd, dbus::Clock::time_point deadline) {
    auto read = posix::read_to_end(fd, kMaxReport, deadline);
    switch (read.end) {
        case posix::ReadToEnd::End::closed: break;
        case posix::ReadToEnd::End::over_limit:
            throw std::runtime_error("velvane's capture helper answered more than a report");
        case posix::ReadToEnd::End::timed_out:
            throw std::runtime_error("velvane's capture helper did not answer in time");
        case posix::ReadToEnd::End::read_failed: throw_error("read the capture helper's answer", read.error);
        case posix::ReadToEnd::End::wait_failed: throw_error("wait for the capture helper's answer", read.error);
    }
    return std::string(read.bytes.begin(), read.bytes.end());
}

// The helper's wait status once it ended, by `deadline`.
int wait_for(posix::Child& child, dbus::Clock::time_point deadline) {
    std::optional<int> status;
    try {
        status = child.wait_until(deadline);
    } catch (const std::system_error& error) {
        throw_error("wait for the capture helper", error.code().value());
    }
    if (!status) throw std::runtime_error("velvane's capture helper did not end in time");
    return *status;
}

}  // namespace

std::string installed_helper_path() {
    const std::string folder = posix::module_folder();
    return folder.empty() ? "" : folder + "/" + VELVANE_KWIN_CAPTURE_HELPER;
}

CaptureReport run_capture_helper(const std::string& helper, const std::string& window_id,
                                 int pipe_write_end, dbus::Clock::time_point deadline) {
    Pipe report = make_pipe();
    posix::UniqueFd report_copy = high_copy(report.write_end.get());
    posix::UniqueFd pipe_copy = high_copy(pipe_write_end);
    report.write_end.reset();
    posix::Child child = spawn(helper, window_id, report_copy.get(), pipe_copy.get());
    // The helper holds the only writing end of its report now: its exit closes it.
    report_copy.reset();
    const std::string text = read_report(report.read_end.get(), deadline);
    const int status = wait_for(child, deadline);
    if (WIFSIGNALED(status))
        throw std::runtime_error("velvane's capture helper ended by signal " +
                                 std::to_string(WTERMSIG(status)));
    if (text.empty())
        throw std::runtime_error("velvane's capture helper ended (status " +
                                 std::to_string(WEXITSTATUS(status)) + ") without a report");
    return parse_report(text);
}

}  // namespace velvane::kwin
