// velvane's own KWin script and the private file each call hands it to KWin in.
#pragma once

#include <string>

#include "kwin/dialect.hpp"

namespace velvane::kwin {

// The D-Bus address the script answers at: velvane's exported object on its own connection.
inline constexpr const char* kAnswerPath = "/org/velvane/KWin";
inline constexpr const char* kAnswerInterface = "org.velvane.KWin";

// A fresh random token naming one call: 32 lowercase hex digits.
std::string new_token();

// The script for one call: velvane's fixed text (kwin/script.js), into which only the
// connection's unique name (":1.42"), the call's token, both checked against their strict
// forms, and the KWin's dialect go. The task itself reaches the script as a JSON document it
// asks for, never as source.
std::string script_source(const std::string& unique_name, const std::string& token,
                          Dialect dialect);

// The script as a file KWin can read: created exclusively in XDG_RUNTIME_DIR, mode 0600,
// named after the call's token, and removed with the object.
class ScriptFile {
public:
    ScriptFile(const std::string& token, const std::string& source);
    ~ScriptFile();
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

}  // namespace velvane::kwin
