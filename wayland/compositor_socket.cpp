// Finding and connecting the compositor's socket with a deadline, and telling who serves it.
#include "wayland/compositor_socket.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace velvane::wayland {
namespace {

std::string display_name() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? std::string("WAYLAND_DISPLAY=\"") + name + "\""
                         : "WAYLAND_DISPLAY unset, so \"wayland-0\"";
}

// The compositor's socket, as libwayland finds it: WAYLAND_DISPLAY as a path when absolute,
// else a name in XDG_RUNTIME_DIR.
std::string socket_path() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::string display = name && *name ? name : "wayland-0";
    if (display.front() == '/') return display;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) CompositorSocket::cannot_connect("XDG_RUNTIME_DIR is not set");
    return std::string(runtime) + "/" + display;
}

// The descriptor a parent handed over in WAYLAND_SOCKET, or -1 when it is no number.
int handed_socket(const char* handed) {
    char* end = nullptr;
    long fd = std::strtol(handed, &end, 10);
    return end != handed && *end == '\0' && fd >= 0 && fd <= 65535 ? static_cast<int>(fd) : -1;
}

// The file name of a path, less the " (deleted)" the kernel adds to an executable replaced
// on disk (an upgrade under a running session).
std::string file_name(std::string path) {
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path.substr(path.rfind('/') + 1);
}

// The program of a process by its executable: the kernel's `comm` is cut at 15 bytes
// ("kwin_wayland_wr"). Where the link cannot be read (another user's process), the name
// it was started by, then `comm`.
std::string program_of(int pid) {
    if (pid <= 0) return "";
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    auto executable = std::filesystem::read_symlink(proc + "/exe", error);
    if (!error && !executable.empty()) return file_name(executable.string());
    std::ifstream cmdline(proc + "/cmdline");
    std::string first;
    if (std::getline(cmdline, first, '\0') && !first.empty()) return file_name(first);
    std::ifstream comm(proc + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The parent of a process, 0 when it cannot be told. The name in /proc/<pid>/stat is in
// parentheses and may hold any byte, so the fields are read after its last ')'.
int parent_of(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 1));
    char state = 0;
    int parent = 0;
    fields >> state >> parent;
    return fields ? parent : 0;
}

}  // namespace

void CompositorSocket::cannot_connect(const std::string& why) {
    throw std::runtime_error("velvane cannot connect to the Wayland compositor (" +
                             display_name() + "): " + why);
}

// libwayland's own connect blocks while the compositor's listen backlog is full (a compositor
// that has stopped accepting): the socket is connected here, with a deadline, and handed over.
CompositorSocket CompositorSocket::connect(std::chrono::milliseconds budget) {
    if (const char* handed = std::getenv("WAYLAND_SOCKET"); handed && *handed) {
        int fd = handed_socket(handed);
        if (fd < 0) cannot_connect(std::string("WAYLAND_SOCKET is not a descriptor: ") + handed);
        return CompositorSocket(UniqueFd(), peer_process(fd));
    }
    try {
        UniqueFd fd = connect_unix(socket_path(), std::chrono::steady_clock::now() + budget);
        int peer = peer_process(fd.get());
        return CompositorSocket(std::move(fd), peer);
    } catch (const std::system_error& error) {
        if (error.code().value() == ETIMEDOUT)
            cannot_connect("it accepted no connection within " + std::to_string(budget.count()) +
                           " ms");
        cannot_connect(std::strerror(error.code().value()));
    }
}

bool CompositorSocket::served_by(int pid) const {
    return pid > 0 && process_ > 0 && (pid == process_ || parent_of(pid) == process_);
}

CompositorSocket::CompositorSocket(UniqueFd fd, int peer)
    : fd_(std::move(fd)), process_(peer), program_(program_of(peer)) {}

}  // namespace velvane::wayland
