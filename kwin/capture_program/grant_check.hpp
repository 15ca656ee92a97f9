// Whether KWin honours the helper's grant yet, asked the only way KWin tells: a capture request.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "kwin/dialect.hpp"

namespace velvane::kwin {

// Asks KWin on the session bus, until it stops refusing this program or `patience` has passed,
// for a capture of a window that does not exist (nothing is captured). What came of it, one
// sentence for the user: KWin honours the grant, or there is no KWin to ask (it reads the grant
// when it starts). Throws std::runtime_error when KWin still refuses, or does not answer.
std::string wait_until_honoured(std::chrono::milliseconds patience);

// The dialect of the KWin on the session bus, from its version; nullopt when there is no bus
// or KWin, or it does not say within `patience`. A KWin older than 5.27 is Plasma 5's.
std::optional<Dialect> running_kwin_dialect(std::chrono::milliseconds patience);

}  // namespace velvane::kwin
