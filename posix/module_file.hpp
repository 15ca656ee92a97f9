// Where the file this code is linked into lies: the module in an installed velvane, the program
// itself in a test.
#pragma once

#include <string>

namespace velvane::posix {

// The folder of that file, resolved, as it was when the file was loaded (a name the loader took
// relative to the current folder means what it meant then, whatever folder the program moves
// to afterwards); "" where the file's path is unknown.
std::string module_folder();

}  // namespace velvane::posix
