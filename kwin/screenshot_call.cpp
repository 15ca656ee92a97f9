// Sending CaptureWindow and reading the a{sv} that describes the pixels.
#include "kwin/screenshot_call.hpp"

#include <cctype>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace velvane::kwin {
namespace {

// Makes one CaptureWindow call and decodes the dictionary KWin replies with; the pixels themselves
// travel through the pipe and are not read here. call_capture_window() builds the request and
// passes the reply to read_description(), which walks the entries and lets read_field() sort each
// into Fields. Only after the walk are the required keys checked, so they may come in any order.
const dbus::Target kScreenShot2{"org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2",
                                "org.kde.KWin.ScreenShot2"};

[[noreturn]] void throw_malformed(const std::string& what) {
    throw std::runtime_error("KWin's ScreenShot2 answered CaptureWindow without " + what);
}

// The variant's value when it holds `type` ("u", "s", "d"), else none; the variant is consumed.
template <typename T>
std::optional<T> read_variant(sd_bus_message* reply, const char* type) {
    // Peeking leaves the read position alone, so the variant can still be either entered or
    // skipped.
    const char* contents = nullptr;
    dbus::check(sd_bus_message_peek_type(reply, nullptr, &contents), "reading a D-Bus reply");
    if (!contents || std::strcmp(contents, type) != 0) {
        // A value of the wrong type must still be consumed, because sd-bus refuses to leave a
        // dictionary entry that has unread contents.
        dbus::check(sd_bus_message_skip(reply, "v"), "reading a D-Bus reply");
        return std::nullopt;
    }
    T value{};
    dbus::check(sd_bus_message_enter_container(reply, 'v', type), "reading a D-Bus reply");
    dbus::check(sd_bus_message_read_basic(reply, type[0], &value), "reading a D-Bus reply");
    dbus::check(sd_bus_message_exit_container(reply), "reading a D-Bus reply");
    return value;
}

// Optionals keep a key that never came, or came with the wrong type, apart from a real zero.
struct Fields {
    std::optional<std::string> type;
    std::optional<std::uint32_t> format, width, height, stride;
    std::optional<double> scale;
};

void read_field(sd_bus_message* reply, const std::string& key, Fields& fields) {
    if (key == "type") {
        // The pointer refers to memory inside the message, so the text is copied into a
        // std::string at once.
        auto text = read_variant<const char*>(reply, "s");
        if (text) fields.type = *text ? *text : "";
        return;
    }
    // Picks the field that a uint32 key fills; null means the key is not one of these four.
    std::optional<std::uint32_t>* number = key == "format"   ? &fields.format
                                           : key == "width"  ? &fields.width
                                           : key == "height" ? &fields.height
                                           : key == "stride" ? &fields.stride
                                                             : nullptr;
    if (number) {
        *number = read_variant<std::uint32_t>(reply, "u");
    } else if (key == "scale") {
        fields.scale = read_variant<double>(reply, "d");
    } else {
        // Unknown keys are passed over, so a reply that carries extra ones still reads.
        dbus::check(sd_bus_message_skip(reply, "v"), "reading a D-Bus reply");
    }
}

std::uint32_t required(const std::optional<std::uint32_t>& value, const char* key) {
    if (!value) throw_malformed(std::string("the image's \"") + key + "\" (a uint32)");
    return *value;
}

}  // namespace

bool is_window_id(const std::string& id) noexcept {
    static constexpr char kShape[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    // The length must be exactly 38, which also keeps the index below within kShape.
    if (id.size() != sizeof(kShape) - 1) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        // The cast matters because isxdigit() is undefined for a negative char. Both letter cases
        // pass.
        const bool hex = std::isxdigit(static_cast<unsigned char>(id[i])) != 0;
        if (kShape[i] == 'x' ? !hex : id[i] != kShape[i]) return false;
    }
    return true;
}

ImageDescription read_description(dbus::Message& reply) {
    sd_bus_message* message = reply.get();
    Fields fields;
    int entered = sd_bus_message_enter_container(message, 'a', "{sv}");
    // Zero means the message has nothing left and a negative result that another type stands here;
    // both count as a missing dictionary.
    if (entered <= 0) throw_malformed("its a{sv} of results");
    // Entering returns zero once the array is used up, which ends the loop, while a negative
    // result throws in check().
    while (dbus::check(sd_bus_message_enter_container(message, 'e', "sv"), "reading a D-Bus reply") > 0) {
        const char* key = nullptr;
        dbus::check(sd_bus_message_read_basic(message, 's', &key), "reading a D-Bus reply");
        read_field(message, key ? key : "", fields);
        dbus::check(sd_bus_message_exit_container(message), "reading a D-Bus reply");
    }
    dbus::check(sd_bus_message_exit_container(message), "reading a D-Bus reply");
    // The type is judged before the sizes, so an image that is not raw is reported as such even
    // when it lacks a stride.
    if (!fields.type) throw_malformed("the image's \"type\"");
    if (*fields.type != "raw")
        throw std::runtime_error("KWin's ScreenShot2 wrote the window's image as \"" + *fields.type +
                                 "\"; velvane reads only \"raw\" pixels");
    ImageDescription description;
    description.format = required(fields.format, "format");
    description.width = required(fields.width, "width");
    description.height = required(fields.height, "height");
    description.stride = required(fields.stride, "stride");
    // The one optional key: absent or not a double, it leaves the scale at 1.
    if (fields.scale) description.scale = *fields.scale;
    return description;
}

ImageDescription call_capture_window(const dbus::Bus& bus, const std::string& window_id,
                                     int pipe_write_end, dbus::Clock::time_point deadline) {
    auto call = bus.method_call(kScreenShot2, "CaptureWindow");
    // The frame as the window's geometry counts it: server-side decoration in, shadow out.
    call.append("s", window_id.c_str());
    // The 4 counts the dictionary entries that follow, each a key, its variant's type and the
    // value. It has to change with them, since sd-bus reads the arguments by that count.
    call.append("a{sv}", 4, "include-decoration", "b", 1, "include-shadow", "b", 0,
                "include-cursor", "b", 0, "native-resolution", "b", 0);
    // sd-bus duplicates the descriptor, so the caller still owns its own writing end and must
    // close it before read_pixels() can see the pipe end.
    call.append("h", pipe_write_end);
    auto reply = bus.call(call, deadline);
    return read_description(reply);
}

}  // namespace velvane::kwin
