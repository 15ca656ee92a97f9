// Reading a window's description from the script's answer or KWin's getWindowInfo map, rounded
// to whole pixels.
#include "kwin/description.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace velvane::kwin {
namespace {

// Turns one window object of the script's answer into a Description. describe() first demands an
// object with a string id and title, then takes each figure through number(), which throws if it
// is missing. whole() brings the doubles into int range, and outer() turns the client's size
// limits into limits of the frame. Nothing is kept between calls.
constexpr double kIntMax = std::numeric_limits<int>::max();

constexpr const char* kScript = "velvane's KWin script";
constexpr const char* kInfo = "KWin's getWindowInfo";

// NET::WindowType's values for the two kinds the script lists (normalWindow, dialog).
constexpr int kNormalType = 0, kDialogType = 5;

double number(const nlohmann::json& window, const char* key, const char* source = kScript) {
    auto found = window.find(key);
    if (found == window.end() || !found->is_number())
        throw std::runtime_error(std::string(source) + " gave no number for " + key);
    return found->get<double>();
}

bool boolean(const nlohmann::json& window, const char* key, const char* source = kScript) {
    auto found = window.find(key);
    if (found == window.end() || !found->is_boolean())
        throw std::runtime_error(std::string(source) + " gave no true or false for " + key);
    return found->get<bool>();
}

// NOTE: KWin 6 gives maximizeHorizontal and maximizeVertical as its MaximizeMode bits (2 and
// 1, or 0); a boolean is taken as well.
bool flag(const nlohmann::json& info, const char* key) {
    auto found = info.find(key);
    if (found != info.end() && found->is_boolean()) return found->get<bool>();
    return number(info, key, kInfo) != 0;
}

// KWin's geometry is in floating point; a value outside int is clamped into it.
int whole(double value) {
    // NaN compares false with both bounds below and has no integer to round to, so it is settled
    // first.
    if (std::isnan(value)) return 0;
    if (value >= kIntMax) return std::numeric_limits<int>::max();
    if (value <= -kIntMax) return -std::numeric_limits<int>::max();
    return static_cast<int>(std::lround(value));
}

// A client limit plus the decoration; "none" (KWin's INT_MAX) stays none.
int outer(double limit, double decoration) {
    // Tested before the decoration is added: with a client 10 wider than its frame, the sum would
    // be 2147483637 and pass for a real limit.
    if (limit >= kIntMax) return std::numeric_limits<int>::max();
    return whole(limit + decoration);
}

// The frame, as the script's answer and getWindowInfo both name it.
void read_frame(Description& d, const nlohmann::json& window, const char* source) {
    d.x = whole(number(window, "x", source));
    d.y = whole(number(window, "y", source));
    d.width = whole(number(window, "width", source));
    d.height = whole(number(window, "height", source));
}

}  // namespace

Description describe(const nlohmann::json& window) {
    if (!window.is_object()) throw std::runtime_error("velvane's KWin script described no window");
    Description d;
    auto id = window.find("id");
    auto title = window.find("title");
    if (id == window.end() || !id->is_string() || title == window.end() || !title->is_string())
        throw std::runtime_error("velvane's KWin script gave a window without id or title");
    d.id = id->get<std::string>();
    d.title = title->get<std::string>();
    d.pid = whole(number(window, "pid"));
    read_frame(d, window, kScript);
    const double width = number(window, "width"), height = number(window, "height");
    const double extra_width = width - number(window, "client_width");
    const double extra_height = height - number(window, "client_height");
    d.min_width = std::max(1, outer(number(window, "min_width"), extra_width));
    d.min_height = std::max(1, outer(number(window, "min_height"), extra_height));
    d.max_width = outer(number(window, "max_width"), extra_width);
    d.max_height = outer(number(window, "max_height"), extra_height);
    d.active = boolean(window, "active");
    return d;
}

// NOTE: KWin answers an empty map for an id it does not know: a window closed since, or one of
// a KWin that restarted since (its ids are new UUIDs).
std::optional<Description> describe_info(const std::string& id, const nlohmann::json& info) {
    if (!info.is_object()) throw std::runtime_error("KWin's getWindowInfo answered no map");
    if (info.empty()) return std::nullopt;
    const double type = number(info, "type", kInfo);
    if (type != kNormalType && type != kDialogType) return std::nullopt;
    auto caption = info.find("caption");
    if (caption == info.end() || !caption->is_string())
        throw std::runtime_error("KWin's getWindowInfo gave a window without a caption");
    Description d;
    d.id = id;
    d.title = caption->get<std::string>();
    d.pid_told = info.contains("pid");
    if (d.pid_told) d.pid = whole(number(info, "pid", kInfo));
    read_frame(d, info, kInfo);
    return d;
}

WindowState describe_state(const nlohmann::json& info) {
    WindowState state;
    state.minimized = boolean(info, "minimized", kInfo);
    state.maximized = flag(info, "maximizeHorizontal") && flag(info, "maximizeVertical");
    state.keep_above = boolean(info, "keepAbove", kInfo);
    auto found = info.find("resourceClass");
    if (found == info.end() || !found->is_string())
        throw std::runtime_error("KWin's getWindowInfo gave a window without a resourceClass");
    state.class_name = found->get<std::string>();
    return state;
}

}  // namespace velvane::kwin
