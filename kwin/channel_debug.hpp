// VELVANE_KWIN_DEBUG: each KWin round's task and answer on stderr, for a user's bug report.
#pragma once

#include <optional>
#include <string>

#include "kwin/dialect.hpp"

namespace velvane::kwin {

// Whether VELVANE_KWIN_DEBUG is set to something other than "" or "0".
bool debugging_rounds();

// One line on stderr: the KWin's dialect (when known), the task, and what came of it.
void debug_round(std::optional<Dialect> dialect, const std::string& task,
                 const std::string& outcome);

}  // namespace velvane::kwin
