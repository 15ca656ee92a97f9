// Printing KWin rounds for VELVANE_KWIN_DEBUG.
#include "kwin/channel_debug.hpp"

#include <cstdio>
#include <cstdlib>

namespace velvane::kwin {

bool debugging_rounds() {
    const char* value = std::getenv("VELVANE_KWIN_DEBUG");
    return value && *value && std::string(value) != "0";
}

void debug_round(std::optional<Dialect> dialect, const std::string& task,
                 const std::string& outcome) {
    const std::string line = std::string("velvane KWin round (") +
                             (dialect ? dialect_name(*dialect) : "dialect not known") +
                             "): task " + task + " -> " + outcome + "\n";
    // One write, so that lines of other threads do not cut into it.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace velvane::kwin
