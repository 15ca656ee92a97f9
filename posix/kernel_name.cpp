// The kernel's name through uname(2).
#include "posix/kernel_name.hpp"

#include <sys/utsname.h>

namespace velvane::posix {

std::string kernel_name(const char* fallback) {
    utsname names{};
    return uname(&names) == 0 ? names.sysname : fallback;
}

}  // namespace velvane::posix
