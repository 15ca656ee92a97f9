// The error for a part left out of the build: what it serves, why it is missing, the ways out.
#include "core/missing_part.hpp"

namespace velvane::core {

std::string built_without(const MissingPart& missing) {
    std::string message = "velvane was built without " + std::string(missing.part) +
                          ", through which it reaches " + std::string(missing.serves) + ": ";
    if (!missing.off.empty()) {
        message += std::string(missing.off) + "=OFF left it out when velvane was built. Either " +
                   "reinstall velvane without " + std::string(missing.off) + "=OFF";
    } else {
        message += std::string(missing.needs) + " were missing when velvane was built. Either " +
                   "install them (Debian's " + std::string(missing.packages) +
                   ") and reinstall velvane";
    }
    return message + ", or install velvane's binary wheel " +
           "(velvane-<version>-cp314-cp314-manylinux_*.whl), which has every part.";
}

}  // namespace velvane::core
