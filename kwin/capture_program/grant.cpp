// Writing and removing the helper's desktop file, atomically, and refreshing KDE's cache of them.
#include "kwin/capture_program/grant.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "kwin/capture_program/grant_check.hpp"
#include "posix/child.hpp"

namespace velvane::kwin {
namespace {

constexpr auto kCacheRebuild = std::chrono::seconds(60);
// How long KWin may take to read the rebuilt cache before --grant gives up on it.
constexpr auto kHonoured = std::chrono::seconds(15);
// How long KWin may take to tell its version, which names the cache to rebuild.
constexpr auto kAskKWin = std::chrono::seconds(3);

[[noreturn]] void throw_errno(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Takes null, which getenv returns for an unset variable. Empty and relative values fail too, so
// data_home moves on to its next choice.
bool is_absolute(const char* path) { return path && path[0] == '/'; }

std::string data_home() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); is_absolute(data)) return data;
    if (const char* home = std::getenv("HOME"); is_absolute(home)) return std::string(home) + "/.local/share";
    throw std::runtime_error("neither XDG_DATA_HOME nor HOME names an absolute folder");
}

// This program's own resolved path, which is what KWin compares a desktop file's Exec= with.
std::string own_path() {
    // /proc/self/exe links to the running executable, so the result does not depend on how the
    // program was called or on symbolic links in its path.
    char resolved[PATH_MAX];
    if (!realpath("/proc/self/exe", resolved)) throw_errno("velvane-kwin-capture cannot read its own path");
    const std::string path = resolved;
    // KWin takes Exec= whole as the path: a character the desktop file would have to escape
    // could not match it.
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\')
            throw std::runtime_error("velvane-kwin-capture's path has a character a desktop file "
                                     "cannot hold as it is; install velvane under a plainer path");
    return path;
}

// Gives each helper path a file name of fixed length without slashes. Changing the hash or its
// format would leave files already granted out of revoke's reach, as it would look for another
// name.
std::string hex_hash(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    // The multiplication wraps modulo 2^64, as FNV-1a intends. The unsigned char keeps bytes above
    // 127 from being sign-extended into the upper bits.
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    // Sixteen digits, padded with zeros, and the terminating null.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

// Each missing folder of `path` below an existing one, private as the XDG rules ask.
void make_folders(const std::string& path) {
    // Starting at 1 skips the root: /home/u/.local gives /home, then /home/u, then the whole path,
    // for which no further slash is found and the loop returns. Folders that exist are passed over
    // through EEXIST.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw_errno("cannot make " + folder);
        if (slash == std::string::npos) return;
    }
}

void write_atomically(const std::string& file, const std::string& text) {
    const std::string folder = file.substr(0, file.rfind('/'));
    make_folders(folder);
    // The temporary file lies in the target's own folder because rename is atomic only within one
    // file system. mkstemp replaces the six X's in place, so the string then holds the real name.
    std::string temporary = folder + "/.velvane-kwin-capture-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) throw_errno("cannot write into " + folder);
    // mkstemp creates the file with mode 0600, hence the fchmod. A short write counts as a
    // failure, and fsync comes before the rename so that the final name does not point to contents
    // still unwritten.
    bool written = fchmod(fd, 0644) == 0 &&
                   write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                   fsync(fd) == 0;
    // close stands on the left so that it runs even when an earlier step failed.
    written = close(fd) == 0 && written;
    // The rename replaces an earlier grant in one step: a reader sees the old file or the complete
    // new one, never a part.
    if (!written || rename(temporary.c_str(), file.c_str()) != 0) {
        // unlink may overwrite errno, and throw_errno must report the first failure.
        const int error = errno;
        unlink(temporary.c_str());
        errno = error;
        throw_errno("cannot write " + file);
    }
}

// Runs `name` (a kbuildsycoca) from PATH, if there is one; what came of it, for the user.
std::string rebuild_cache(const std::string& name) {
    posix::SpawnActions actions;
    actions.open(STDIN_FILENO, "/dev/null", O_RDONLY)
        .open(STDOUT_FILENO, "/dev/null", O_WRONLY)
        .open(STDERR_FILENO, "/dev/null", O_WRONLY);
    std::optional<posix::Child> child;
    try {
        child.emplace(std::vector<std::string>{name}, actions, posix::Child::Lookup::search_path);
    } catch (const std::system_error&) {
        return name + " is not on PATH; KDE's cache catches up within a moment";
    }
    std::optional<int> status;
    try {
        status = child->wait_until(std::chrono::steady_clock::now() + kCacheRebuild);
    } catch (const std::system_error&) {
        // Only where this process ignores SIGCHLD, so that the system reaps its children itself.
        return name + "'s end could not be awaited; KDE's cache catches up within a moment";
    }
    // The child's owner stops and reaps one that has not ended.
    if (!status) return name + " took too long and was stopped; KDE's cache catches up within a moment";
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return "KDE's cache is rebuilt (" + name + ")";
    return name + " failed; KDE's cache catches up within a moment";
}

// NOTE: KWin reads the grant from KDE Frameworks' cache of desktop files, which Plasma 5's
// kbuildsycoca5 and Plasma 6's kbuildsycoca6 each keep in a file of their own: the running
// KWin's is rebuilt, or, with no KWin to ask, each one found.
std::string rebuild_cache() {
    const auto dialect = running_kwin_dialect(kAskKWin);
    if (dialect) return rebuild_cache(*dialect == Dialect::plasma5 ? "kbuildsycoca5" : "kbuildsycoca6");
    std::string six = rebuild_cache("kbuildsycoca6"), five = rebuild_cache("kbuildsycoca5");
    return six + "; " + five;
}

int complain(const std::exception& error) {
    std::fprintf(stderr, "velvane-kwin-capture: %s\n", error.what());
    return 2;
}

}  // namespace

std::string grant_file(const std::string& helper) {
    return data_home() + "/applications/velvane-kwin-capture-" + hex_hash(helper) + ".desktop";
}

// The path goes into Exec= unquoted and unescaped, which relies on own_path having refused control
// characters and backslashes: a line break in it would start a new key.
std::string grant_entry(const std::string& helper) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=velvane window capture\n"
           "Comment=Lets velvane's helper capture windows through KWin's screenshot interface\n"
           "Exec=" + helper + "\n"
           "NoDisplay=true\n"
           "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n";
}

int grant() {
    try {
        const std::string helper = own_path();
        const std::string file = grant_file(helper);
        write_atomically(file, grant_entry(helper));
        const std::string cache = rebuild_cache();
        std::string honoured;
        try {
            honoured = wait_until_honoured(kHonoured);
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(file + " is written (" + cache + "), but " + error.what() +
                                     "\nUndo it with: " + helper + " --revoke");
        }
        std::printf("KWin (up to 6.7) now lets %s capture windows: %s grants it. %s. %s.\n"
                    "Undo it with: %s --revoke\n",
                    helper.c_str(), file.c_str(), cache.c_str(), honoured.c_str(), helper.c_str());
        return 0;
    } catch (const std::exception& error) {
        return complain(error);
    }
}

int revoke() {
    try {
        const std::string helper = own_path();
        const std::string file = grant_file(helper);
        if (unlink(file.c_str()) != 0) {
            // A file that does not exist is the state the user asked for, so it gives status 0 and
            // the cache is left alone.
            if (errno != ENOENT) throw_errno("cannot remove " + file);
            std::printf("%s was not granted (no %s); nothing to remove.\n", helper.c_str(), file.c_str());
            return 0;
        }
        const std::string cache = rebuild_cache();
        std::printf("Removed %s: KWin no longer lets %s capture windows. %s.\n", file.c_str(),
                    helper.c_str(), cache.c_str());
        return 0;
    } catch (const std::exception& error) {
        return complain(error);
    }
}

}  // namespace velvane::kwin
