// Text as one word of a POSIX shell's command line, for the commands velvane's messages spell out.
#pragma once

#include <string>

namespace velvane::posix {

// `text` between single quotes, each quote in it written '\'' : the shell reads it back
// unchanged, spaces, quotes and all ("" is '').
std::string shell_quoted(const std::string& text);

// `text` as it is where it is one plain word (letters, digits and / . _ + -), else quoted.
std::string shell_word(const std::string& text);

}  // namespace velvane::posix
