// The module's own path through the dynamic linker, resolved once as the module is loaded.
#include "posix/module_file.hpp"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

namespace velvane::posix {
namespace {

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

std::string folder_holding_this_code() {
    const std::string file = file_holding_this_code();
    const auto slash = file.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

// Resolved by the first call, which this file's own initialiser makes as the code is loaded
// unless another file's initialiser called first: in no order of initialisation is it read
// before it is made.
std::string module_folder() {
    static const std::string folder = folder_holding_this_code();
    return folder;
}

namespace {
const bool kResolvedAtLoad = !module_folder().empty();
}  // namespace

}  // namespace velvane::posix
