// velvane's capture helper seen from the module: where it is installed, and one run of it.
#pragma once

#include <string>

#include "dbus/bus.hpp"
#include "kwin/capture_report.hpp"

namespace velvane::kwin {

// The helper's path beside the file this code is linked into (the module, or a test program),
// found through that file's own path as it was loaded, never PATH or the current folder; "" if
// that path is unknown.
std::string installed_helper_path();

// Runs `helper` on `window_id` with `pipe_write_end` as its descriptor 3 and the caller's
// environment (its session bus), and returns what it reported. The helper is killed and reaped
// if it has not ended by `deadline`; that, its crash or a line velvane does not read throws
// std::runtime_error.
CaptureReport run_capture_helper(const std::string& helper, const std::string& window_id,
                                 int pipe_write_end, dbus::Clock::time_point deadline);

}  // namespace velvane::kwin
