// Reading a window's description from the script's answer, rounded to whole pixels.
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

double number(const nlohmann::json& window, const char* key) {
    auto found = window.find(key);
    if (found == window.end() || !found->is_number())
        throw std::runtime_error(std::string("velvane's KWin script gave no number for ") + key);
    return found->get<double>();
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
    d.x = whole(number(window, "x"));
    d.y = whole(number(window, "y"));
    const double width = number(window, "width"), height = number(window, "height");
    d.width = whole(width);
    d.height = whole(height);
    // Taken from the unrounded sizes so that only the sum is rounded: frame 810.4 less client 800
    // gives 10.4, and a minimum of 100.3 becomes 110.7, so 111.
    const double extra_width = width - number(window, "client_width");
    const double extra_height = height - number(window, "client_height");
    d.min_width = std::max(1, outer(number(window, "min_width"), extra_width));
    d.min_height = std::max(1, outer(number(window, "min_height"), extra_height));
    d.max_width = outer(number(window, "max_width"), extra_width);
    d.max_height = outer(number(window, "max_height"), extra_height);
    return d;
}

}  // namespace velvane::kwin
