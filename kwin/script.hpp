// velvane's own KWin script and the private file each call hands it to KWin in.
#pragma once

#include <string>

namespace velvane::kwin {

// The D-Bus address the script answers at: velvane's exported object on its own connection.
inline constexpr const char* kAnswerPath = "/org/velvane/KWin";
inline constexpr const char* kAnswerInterface = "org.velvane.KWin";

// The D-Bus object at which Plasma 6's KWin offers the script it numbered `id`.
std::string script_object(int id);
// Whether `introspection`, KWin's introspection of /Scripting, lists script `id`'s object.
bool lists_script_object(const std::string& introspection, int id);

// A fresh random token naming one call: 32 lowercase hex digits.
std::string new_token();

// The script for one call: velvane's fixed text, into which only the connection's unique name
// (":1.42") and the call's token go, both checked against their strict forms. The task itself
// reaches the script as a JSON document it asks for, never as source.
std::string script_source(const std::string& unique_name, const std::string& token);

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
