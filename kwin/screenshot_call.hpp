// KWin's ScreenShot2.CaptureWindow call: the window's id and the pipe in, the image's layout out.
#pragma once

#include <cstdint>
#include <string>

#include "dbus/bus.hpp"

namespace velvane::kwin {

// What CaptureWindow's reply says of the raw pixels that follow on the pipe: a QImage::Format
// number, the size in pixels, the bytes per row, and the ratio of those pixels to the window's
// logical size (1 where KWin does not say).
struct ImageDescription {
    std::uint32_t format = 0, width = 0, height = 0, stride = 0;
    double scale = 1.0;
};

// KWin's error names a caller tells apart.
inline constexpr const char* kNotAuthorized = "org.kde.KWin.ScreenShot2.Error.NoAuthorized";
inline constexpr const char* kCancelled = "org.kde.KWin.ScreenShot2.Error.Cancelled";
inline constexpr const char* kInvalidWindow = "org.kde.KWin.ScreenShot2.Error.InvalidWindow";

// Whether `id` has the one form KWin's internalId takes: a brace-enclosed hexadecimal UUID.
bool is_window_id(const std::string& id) noexcept;

// Asks KWin to write the window's frame (decoration in, shadow and cursor out) to
// `pipe_write_end` and returns the reply's description. KWin's error reply throws
// dbus::CallError, no reply by `deadline` dbus::TimeoutError, a reply that does not describe
// raw pixels std::runtime_error.
ImageDescription call_capture_window(const dbus::Bus& bus, const std::string& window_id,
                                     int pipe_write_end, dbus::Clock::time_point deadline);

// Reads a CaptureWindow reply's a{sv}; throws std::runtime_error naming a missing or mistyped key.
ImageDescription read_description(dbus::Message& reply);

}  // namespace velvane::kwin
