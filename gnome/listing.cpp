// Reading the extension's JSON: strict types, bounded values, every fault named.
#include "gnome/listing.hpp"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace velvane::gnome {
namespace {

using nlohmann::json;

// The largest side a window or an image may claim; more is an answer gone wrong.
constexpr std::int64_t kLargestSide = std::numeric_limits<int>::max();
// Also bounds the stride in parse_image, where 8 * 32768 = 262144 still fits an int.
constexpr std::int64_t kLargestImageSide = 1 << 15;

// Being [[noreturn]], it lets the checks below go straight on to use a value once their test has
// passed.
[[noreturn]] void unexpected(const char* what, const std::string& detail) {
    throw std::runtime_error(std::string("velvane's GNOME Shell extension answered ") + what +
                             " with something unexpected: " + detail);
}

// The false turns the library's own parse exceptions off: malformed text comes back as a discarded
// value, so the error thrown can name the method that answered.
json parse(const char* what, const std::string& text) {
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) unexpected(what, "not JSON");
    return value;
}

// Returns a reference into `object`, which must outlive it. A field that is present but null
// counts as found; limit() relies on that.
const json& field(const char* what, const json& object, const char* name) {
    if (!object.is_object()) unexpected(what, "not an object");
    auto found = object.find(name);
    if (found == object.end()) unexpected(what, std::string("no \"") + name + "\"");
    return *found;
}

// Takes whole numbers from `low` to `high`, both included; 5.0 is refused because it parses as a
// float. `high` must not be negative, since it is cast to unsigned for the first comparison.
std::int64_t integer(const char* what, const json& value, const char* name, std::int64_t low,
                     std::int64_t high) {
    if (!value.is_number_integer()) unexpected(what, std::string("\"") + name + "\" is not an integer");
    // A negative value parses as a signed integer, anything above int64's range as unsigned.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high))
        unexpected(what, std::string("\"") + name + "\" is out of range");
    // Converts only after the unsigned check: 18446744073709551615 would turn into -1 here and
    // pass as a frame's x.
    auto number = value.get<std::int64_t>();
    if (number < low || number > high) unexpected(what, std::string("\"") + name + "\" is out of range");
    return number;
}

// The cast loses nothing as long as the bounds given fit an int, so keep them there in new calls.
// It serves coordinates, the pid and the stride as well as sides.
int side(const char* what, const json& value, const char* name, std::int64_t low, std::int64_t high) {
    return static_cast<int>(integer(what, value, name, low, high));
}

// Checks the list's length only, which is 4 for a frame; the caller has to check each element's
// type and range.
const json& pair(const char* what, const json& object, const char* name, std::size_t count) {
    const json& value = field(what, object, name);
    if (!value.is_array() || value.size() != count)
        unexpected(what, std::string("\"") + name + "\" is not a list of " + std::to_string(count));
    return value;
}

// `unknown_on` takes the shell's version where the shell does not tell the limit.
std::optional<core::Size> limit(const char* what, const json& object, const char* name,
                                std::string& unknown_on) {
    // Three shapes are accepted: null for no limit, a short string for a limit the shell does not
    // tell, and a list of two sides.
    const json& value = field(what, object, name);
    if (value.is_null()) return std::nullopt;
    // An empty string, or one of 32 bytes or more, falls through to pair(), which refuses it as
    // not being a list of 2.
    if (value.is_string() && !value.get<std::string>().empty() && value.get<std::string>().size() < 32) {
        unknown_on = value.get<std::string>();
        return std::nullopt;
    }
    const json& sides = pair(what, object, name, 2);
    int width = side(what, sides[0], name, 0, kLargestSide);
    int height = side(what, sides[1], name, 0, kLargestSide);
    // A limit set in one direction only leaves the other open.
    return core::Size(width > 0 ? width : 1, height > 0 ? height : 1);
}

bool boolean(const char* what, const json& object, const char* name) {
    const json& value = field(what, object, name);
    if (!value.is_boolean()) unexpected(what, std::string("\"") + name + "\" is not true or false");
    return value.get<bool>();
}

std::string text(const char* what, const json& object, const char* name) {
    const json& value = field(what, object, name);
    if (!value.is_string()) unexpected(what, std::string("\"") + name + "\" is not text");
    return value.get<std::string>();
}

// Throws at the first field that is wrong, so a partly filled window never reaches the caller.
ShellWindow window_from(const char* what, const json& object) {
    ShellWindow window;
    const json& id = field(what, object, "id");
    // Ids skip integer(), whose limits are int64, because they may use the whole uint64 range.
    // Whole numbers without a minus sign parse as unsigned, so 0 passes while -1 and 5.0 do not.
    if (!id.is_number_unsigned()) unexpected(what, "\"id\" is not a window id");
    window.id = id.get<std::uint64_t>();
    window.title = text(what, object, "title");
    window.pid = side(what, field(what, object, "pid"), "pid", 0, std::numeric_limits<int>::max());
    const json& frame = pair(what, object, "frame", 4);
    // The order is x, y, width, height; the position may be negative, the size may not.
    window.frame = {side(what, frame[0], "frame", -kLargestSide, kLargestSide),
                    side(what, frame[1], "frame", -kLargestSide, kLargestSide),
                    side(what, frame[2], "frame", 0, kLargestSide),
                    side(what, frame[3], "frame", 0, kLargestSide)};
    // Both calls share one string, so an untold limit on either side marks the window. An absent
    // limit means "none set" only while that string is empty.
    window.min = limit(what, object, "min", window.limits_unknown_on);
    window.max = limit(what, object, "max", window.limits_unknown_on);
    window.class_name = text(what, object, "class");
    window.minimized = boolean(what, object, "minimized");
    window.maximized = boolean(what, object, "maximized");
    window.active = boolean(what, object, "active");
    window.above = boolean(what, object, "above");
    return window;
}

}  // namespace

std::size_t ImageLayout::bytes() const {
    // Without this, height - 1 would be -1 and turn into a huge std::size_t.
    if (height == 0) return 0;
    // With width 100, height 3 and stride 512 this gives 512 * 2 + 400 = 1424, not 1536. The casts
    // come before the multiplication because the largest stride times the largest height exceeds
    // an int.
    return static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1) +
           4 * static_cast<std::size_t>(width);
}

// Keeps the order of the answer, which get_active_window() searches for its first match. One bad
// window fails the whole listing; an empty list is a valid answer.
std::vector<ShellWindow> parse_listing(const std::string& text) {
    json listing = parse("List", text);
    if (!listing.is_array()) unexpected("List", "not a list");
    std::vector<ShellWindow> windows;
    windows.reserve(listing.size());
    for (const auto& object : listing) windows.push_back(window_from("List", object));
    return windows;
}

ShellWindow parse_window(const std::string& text, const char* what) {
    // The parsed JSON is a temporary that lives until window_from returns, which is enough because
    // ShellWindow holds copies.
    return window_from(what, parse(what, text));
}

ImageLayout parse_image(const std::string& text) {
    json image = parse("Capture", text);
    // Checked first because the smallest stride below and ImageLayout::bytes() both count 4 bytes
    // per pixel.
    const json& format = field("Capture", image, "format");
    if (!format.is_string() || format.get<std::string>() != "RGBA8888")
        unexpected("Capture", "the pixels are not RGBA8888");
    ImageLayout layout;
    layout.width = side("Capture", field("Capture", image, "width"), "width", 1, kLargestImageSide);
    layout.height = side("Capture", field("Capture", image, "height"), "height", 1, kLargestImageSide);
    // Needs the width read above: a row 100 pixels wide needs a stride of at least 400. Padding is
    // allowed up to 262144, twice what the widest image needs.
    layout.stride = side("Capture", field("Capture", image, "stride"), "stride", 4 * std::int64_t{layout.width},
                         8 * kLargestImageSide);
    return layout;
}

}  // namespace velvane::gnome
