// Finding the extension's files: beside the module (posix/module_file.hpp), and the
// folders GNOME Shell searches through the XDG base directory variables.
#include "gnome/extension_files.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "gnome/interface.hpp"
#include "posix/module_file.hpp"

#if !defined(VELVANE_GNOME_BUNDLE) || !defined(VELVANE_GNOME_LEGACY_BUNDLE)
#error "the build names the bundled extension's places beside the module (gnome/CMakeLists.txt)"
#endif

namespace velvane::gnome {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool is_file(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The data folders GNOME Shell searches for extensions, the user's first.
std::vector<std::string> data_folders() {
    std::vector<std::string> folders;
    std::string user = environment("XDG_DATA_HOME");
    if (!user.empty() && user.front() == '/') folders.push_back(user);
    else if (std::string home = environment("HOME"); !home.empty()) folders.push_back(home + "/.local/share");
    std::string system = environment("XDG_DATA_DIRS");
    if (system.empty()) system = "/usr/local/share:/usr/share";
    for (std::size_t start = 0; start <= system.size();) {
        auto end = system.find(':', start);
        if (end == std::string::npos) end = system.size();
        std::string folder = system.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

}  // namespace

bool loads_modules(const std::string& shell_version) {
    int major = 0;
    std::size_t digits = 0;
    for (; digits < shell_version.size() && digits < 6 && shell_version[digits] >= '0' &&
           shell_version[digits] <= '9';
         ++digits)
        major = major * 10 + (shell_version[digits] - '0');
    return digits == 0 || major >= kFirstModuleShell;
}

std::string bundled_extension(const std::string& shell_version) {
    const std::string folder = posix::module_folder();
    if (folder.empty()) return "";
    return folder + "/" + (loads_modules(shell_version) ? VELVANE_GNOME_BUNDLE : VELVANE_GNOME_LEGACY_BUNDLE);
}

std::string installed_extension_folder(const std::string& uuid) {
    for (const auto& data : data_folders()) {
        std::string folder = data + "/gnome-shell/extensions/" + uuid;
        if (is_file(folder + "/metadata.json")) return folder;
    }
    return "";
}

}  // namespace velvane::gnome
