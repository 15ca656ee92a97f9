# Writes velvane's KWin script (kwin/script.js) into a C++ header as one raw string, at build
# time: cmake -DSCRIPT=... -DHEADER=... -P embed_script.cmake
file(READ "${SCRIPT}" text)
set(delimiter "velvane_js")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} holds the header's string delimiter )${delimiter}\"")
endif()
set(header "// Made at build time from kwin/script.js by kwin/embed_script.cmake: edit that file.
#pragma once

namespace velvane::kwin {

inline constexpr const char* kScriptText = R\"${delimiter}(${text})${delimiter}\";

}  // namespace velvane::kwin
")
file(WRITE "${HEADER}" "${header}")
