// Quoting for a POSIX shell: single quotes, which keep every character but the quote itself.
#include "posix/shell_word.hpp"

namespace velvane::posix {
namespace {

constexpr const char* kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-";

}  // namespace

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string shell_word(const std::string& text) {
    if (!text.empty() && text.find_first_not_of(kPlain) == std::string::npos) return text;
    return shell_quoted(text);
}

}  // namespace velvane::posix
