// The one line velvane's capture helper prints: KWin's description of the pixels, its refusal,
// or the helper's own failure. The helper writes it, velvane reads it back.
#pragma once

#include <string>

#include "kwin/screenshot_call.hpp"

namespace velvane::kwin {

struct CaptureReport {
    enum class Kind { image, refused, failed };
    Kind kind = Kind::failed;
    ImageDescription image;  // kind image
    std::string error_name;  // kind refused: KWin's D-Bus error name
    std::string message;     // kind refused: KWin's own text; kind failed: velvane's words
};

// "image <format> <width> <height> <stride> <scale>", "refused <error name> <message>" or
// "failed <message>", with a newline; control characters in a message become spaces.
std::string format_report(const CaptureReport& report);

// The report in `line` (its newline optional); throws std::runtime_error for anything else.
CaptureReport parse_report(const std::string& line);

}  // namespace velvane::kwin
