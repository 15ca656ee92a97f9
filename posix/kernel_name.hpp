// The running kernel's name, as the finders put it into get_os().
#pragma once

#include <string>

namespace velvane::posix {

// uname's sysname ("Linux", "FreeBSD"), or `fallback` where uname fails.
std::string kernel_name(const char* fallback);

}  // namespace velvane::posix
