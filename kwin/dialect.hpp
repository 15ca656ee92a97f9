// Which KWin scripting velvane speaks: KDE Plasma 5.27's or Plasma 6's, told from KWin's version.
#pragma once

#include <optional>
#include <string>

namespace velvane::kwin {

// NOTE: Plasma 5's KWin offers a script at /<id> and names the workspace's windows as clients
// (clientList(), activeClient); Plasma 6's offers it at /Scripting/Script<id> (windowList(),
// activeWindow, stackingOrder). kwin/script.js holds the script's side of each.
enum class Dialect { plasma5, plasma6 };

// The dialect's name in velvane's script ("plasma5", "plasma6").
const char* dialect_name(Dialect dialect);

// The dialect of the KWin whose supportInformation is `text` (its "KWin version: 5.27.5"
// line); nullopt when it gives no version. Throws std::runtime_error for a KWin older than
// 5.27, whose scripting velvane does not speak.
std::optional<Dialect> dialect_of(const std::string& support_information);

// The D-Bus object at which KWin offers the script it numbered `id`, and the object whose
// introspection lists the scripts' objects.
std::string script_object(Dialect dialect, int id);
const char* script_objects_parent(Dialect dialect);
// Whether `introspection`, KWin's introspection of script_objects_parent(), lists script
// `id`'s object.
bool lists_script_object(Dialect dialect, const std::string& introspection, int id);

}  // namespace velvane::kwin
