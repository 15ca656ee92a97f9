// Writing velvane's KWin script for one call into a private file.
#include "kwin/script.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "kwin/script_text.hpp"
#include "posix/unique_fd.hpp"

namespace velvane::kwin {
namespace {

// Prepares what one call hands to KWin: a random token, the script text with the call's values
// filled in, and the file that carries it. The token comes first, because script_source puts it
// into the text and ScriptFile into the file name. Values are checked before they enter the text,
// so a malformed name or token throws before there is anything to write. File failures all go
// through one helper that adds the path and errno's text, and the file lives exactly as long as
// its ScriptFile object.
[[noreturn]] void throw_file_error(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error("velvane cannot " + what + " its KWin script file " + path + ": " +
                             std::strerror(error));
}

// An empty value is refused like an unset one, since the path built from it would start at the
// root directory.
std::string runtime_folder() {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (!folder || !*folder)
        throw std::runtime_error(
            "velvane needs XDG_RUNTIME_DIR (the session's private runtime folder) to hand its "
            "script to KWin, and it is not set");
    return folder;
}

// An empty text passes too, so callers check lengths themselves.
bool all_of(const std::string& text, const char* allowed) {
    return text.find_first_not_of(allowed) == std::string::npos;
}

// ":" then two dot-separated runs of digits, as the bus daemon gives them.
bool is_unique_name(const std::string& name) {
    // For ":1.42" the dot is at 2, leaving "1" and "42" to check. ":.42" fails on dot > 1, ":1."
    // on the size, and a second dot fails as a non-digit.
    auto dot = name.find('.');
    return name.size() > 3 && name[0] == ':' && dot != std::string::npos && dot > 1 &&
           dot + 1 < name.size() && all_of(name.substr(1, dot - 1), "0123456789") &&
           all_of(name.substr(dot + 1), "0123456789");
}

bool is_token(const std::string& token) {
    return token.size() == 32 && all_of(token, "0123456789abcdef");
}

// Fills in the first occurrence only, which is enough while the script text holds each mark once.
void replace(std::string& text, const std::string& mark, const std::string& value) {
    auto at = text.find(mark);
    if (at == std::string::npos) throw std::logic_error("velvane's KWin script lacks " + mark);
    text.replace(at, mark.size(), value);
}

void write_all(int fd, const std::string& text, const std::string& path) {
    std::size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text, so the loop goes on from what was accepted.
        ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) throw_file_error("write", path, errno);
        done += static_cast<std::size_t>(wrote);
    }
}

}  // namespace

std::string new_token() {
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t read = getrandom(bytes + got, sizeof bytes - got, 0);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) throw std::runtime_error(std::string("no random bytes: ") + std::strerror(errno));
        got += static_cast<std::size_t>(read);
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        // High half first: 0x3f becomes "3f", and 16 bytes give the 32 digits is_token demands.
        token += digits[byte >> 4];
        token += digits[byte & 0xf];
    }
    return token;
}

std::string script_source(const std::string& unique_name, const std::string& token,
                          Dialect dialect) {
    // The two values go between double quotes in the script: their forms admit no quote,
    // backslash or line break.
    if (!is_unique_name(unique_name))
        throw std::invalid_argument("not a D-Bus unique name: " + unique_name);
    if (!is_token(token))
        throw std::invalid_argument("not a velvane call token: " + token);
    std::string source = kScriptText;
    replace(source, "@SERVICE@", unique_name);
    replace(source, "@TOKEN@", token);
    replace(source, "@PATH@", kAnswerPath);
    replace(source, "@INTERFACE@", kAnswerInterface);
    replace(source, "@DIALECT@", dialect_name(dialect));
    return source;
}

ScriptFile::ScriptFile(const std::string& token, const std::string& source)
    : path_(runtime_folder() + "/velvane-kwin-" + token + ".js") {
    // O_EXCL with O_NOFOLLOW: never write through a file or link that is already there.
    posix::UniqueFd file(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // Thrown outside the try block, so a file that was already there is not unlinked.
    if (!file) throw_file_error("create", path_, errno);
    // A constructor that throws gets no destructor call, so a half-written file has to be removed
    // here.
    try {
        // The umask may only take bits away; the mode is set outright all the same.
        if (::fchmod(file.get(), 0600) != 0) throw_file_error("protect", path_, errno);
        write_all(file.get(), source, path_);
    } catch (...) {
        ::unlink(path_.c_str());
        throw;
    }
}

// Keep the object alive until KWin has read the file.
ScriptFile::~ScriptFile() { ::unlink(path_.c_str()); }

}  // namespace velvane::kwin
