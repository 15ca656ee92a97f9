// A KWin window's capture through org.kde.KWin.ScreenShot2, native Wayland and XWayland alike.
#pragma once

#include <chrono>
#include <string>

#include "core/geometry.hpp"
#include "core/screenshot_type.hpp"
#include "dbus/bus.hpp"

namespace velvane::kwin {

// The (frame height, frame width, 3) RGB image of the window whose KWin internalId is
// `internal_id` ("{...}"), `frame` being its frame's size. KWin is asked directly first (KWin
// from 6.8 lets any program of the session capture); where it refuses that (KWin up to 6.7
// lets only the programs a desktop file grants), velvane's capture helper installed beside the
// module asks in its place.
// Throws core::exceptions::PermissionDeniedException when KWin refuses the helper too (its
// message says what to run to grant it), core::exceptions::WindowDoesNotValidException for a
// window KWin no longer knows, std::invalid_argument for an id that is not KWin's shape,
// core::exceptions::InvalidSizeException for an empty frame, dbus::TimeoutError when KWin did
// not answer in time, std::runtime_error for anything else (KWin quitting during the capture or
// not running; KWin cancelling: no GPU compositing; KWin's other refusals, its reason and error
// name last; pixels velvane does not read).
core::Screenshot capture_window(const dbus::Bus& bus, const std::string& internal_id,
                                core::Size frame);

// The helper to fall back on ("" for none) and the time the whole capture may take.
struct CaptureSettings {
    std::string helper;
    std::chrono::milliseconds timeout{10000};
};

// The settings capture_window uses: the installed helper, ten seconds.
CaptureSettings default_capture_settings();

core::Screenshot capture_window(const dbus::Bus& bus, const std::string& internal_id,
                                core::Size frame, const CaptureSettings& settings);

}  // namespace velvane::kwin
