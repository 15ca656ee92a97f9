// One window's information from KWin's own D-Bus object (/KWin getWindowInfo): one bounded
// call, no script round.
#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "dbus/bus.hpp"

namespace velvane::kwin {

// The call's deadline, a script round's.
inline constexpr std::chrono::milliseconds kInfoTimeout{3000};

// getWindowInfo(id) on org.kde.KWin, the map's values as JSON (strings, booleans, numbers;
// other values left out): empty when KWin has no window of that id. Throws std::runtime_error
// saying KWin is absent, quit during the call, offers no getWindowInfo or failed (its reason and
// error name); dbus::TimeoutError when KWin did not answer by `timeout`.
nlohmann::json window_info(const dbus::Bus& bus, const std::string& id,
                           std::chrono::milliseconds timeout = kInfoTimeout);

// The a{sv} reply's entries as JSON: the part of window_info that reads, for the tests.
nlohmann::json read_info_map(dbus::Message& reply);

}  // namespace velvane::kwin
