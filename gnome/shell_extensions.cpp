// Reading GNOME Shell's answers about extensions: dictionaries of variants (a{sv}) whose
// values the shell's JavaScript types loosely (numbers are doubles), so each value is taken
// only when its type is the expected one.
#include "gnome/shell_extensions.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace velvane::gnome {
namespace {

constexpr const char* kShellPath = "/org/gnome/Shell";
constexpr const char* kExtensionsInterface = "org.gnome.Shell.Extensions";

[[noreturn]] void bad_reply(const char* member, const std::string& why) {
    throw std::runtime_error(std::string("GNOME Shell answered ") + member +
                             " with something velvane cannot read: " + why);
}

int expect(int result, const char* member) {
    if (result < 0) bad_reply(member, std::strerror(-result));
    return result;
}

// Calls `take(key, contents)` for every entry of the a{sv} at the message's read position,
// with the reader at the entry's variant; `take` reads the variant and returns true, or returns
// false to have it skipped.
template <typename Take>
void read_dictionary(sd_bus_message* reply, const char* member, Take take) {
    expect(sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "{sv}"), member);
    while (expect(sd_bus_message_enter_container(reply, SD_BUS_TYPE_DICT_ENTRY, "sv"), member) > 0) {
        const char* key = nullptr;
        expect(sd_bus_message_read(reply, "s", &key), member);
        char type = 0;
        const char* contents = nullptr;
        expect(sd_bus_message_peek_type(reply, &type, &contents), member);
        if (!take(std::string(key), std::string(contents ? contents : "")))
            expect(sd_bus_message_skip(reply, "v"), member);
        expect(sd_bus_message_exit_container(reply), member);
    }
    expect(sd_bus_message_exit_container(reply), member);
}

// The strings of an av value (the shell's arrays hold variants); other items are skipped.
std::vector<std::string> read_string_variants(sd_bus_message* reply, const char* member) {
    std::vector<std::string> values;
    expect(sd_bus_message_enter_container(reply, SD_BUS_TYPE_VARIANT, "av"), member);
    expect(sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "v"), member);
    while (true) {
        char type = 0;
        const char* contents = nullptr;
        if (expect(sd_bus_message_peek_type(reply, &type, &contents), member) == 0) break;
        if (contents && std::strcmp(contents, "s") == 0) {
            const char* value = nullptr;
            expect(sd_bus_message_read(reply, "v", "s", &value), member);
            values.emplace_back(value);
        } else {
            expect(sd_bus_message_skip(reply, "v"), member);
        }
    }
    expect(sd_bus_message_exit_container(reply), member);
    expect(sd_bus_message_exit_container(reply), member);
    return values;
}

std::string read_string_variant(sd_bus_message* reply, const char* member) {
    const char* value = nullptr;
    expect(sd_bus_message_read(reply, "v", "s", &value), member);
    return value;
}

bool read_bool_variant(sd_bus_message* reply, const char* member) {
    int value = 0;
    expect(sd_bus_message_read(reply, "v", "b", &value), member);
    return value != 0;
}

// The state is a whole number sent as a double; anything else counts as no state.
std::optional<int> read_state_variant(sd_bus_message* reply, const char* member) {
    double value = 0;
    expect(sd_bus_message_read(reply, "v", "d", &value), member);
    if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) > 1e6)
        return std::nullopt;
    return static_cast<int>(value);
}

// A call with one string argument whose answer is one a{sv}.
dbus::Message ask(const dbus::Bus& bus, const dbus::Target& target, const char* member,
                  const char* argument, dbus::Clock::time_point deadline) {
    auto call = bus.method_call(target, member);
    call.append("s", argument);
    auto reply = bus.call(call, deadline);
    if (!sd_bus_message_has_signature(reply.get(), "a{sv}"))
        bad_reply(member, std::string("a reply of type \"") +
                              sd_bus_message_get_signature(reply.get(), 1) + "\", not a{sv}");
    return reply;
}

}  // namespace

ExtensionInfo read_extension_info(const dbus::Bus& bus, const std::string& shell,
                                  const std::string& uuid, dbus::Clock::time_point deadline) {
    const char* member = "GetExtensionInfo";
    auto reply = ask(bus, {shell, kShellPath, kExtensionsInterface}, member, uuid.c_str(), deadline);
    ExtensionInfo info;
    read_dictionary(reply.get(), member, [&](const std::string& key, const std::string& type) {
        info.known = true;
        if (key == "state" && type == "d") info.state = read_state_variant(reply.get(), member);
        else if (key == "enabled" && type == "b") info.enabled = read_bool_variant(reply.get(), member);
        else if (key == "error" && type == "s") info.error = read_string_variant(reply.get(), member);
        else if (key == "shell-version" && type == "av")
            info.shell_versions = read_string_variants(reply.get(), member);
        else return false;
        return true;
    });
    return info;
}

ExtensionSystem read_extension_system(const dbus::Bus& bus, const std::string& shell,
                                      dbus::Clock::time_point deadline) {
    const char* member = "GetAll";
    auto reply = ask(bus, {shell, kShellPath, "org.freedesktop.DBus.Properties"}, member,
                     kExtensionsInterface, deadline);
    ExtensionSystem system;
    read_dictionary(reply.get(), member, [&](const std::string& key, const std::string& type) {
        if (key == "ShellVersion" && type == "s")
            system.shell_version = read_string_variant(reply.get(), member);
        else if (key == "UserExtensionsEnabled" && type == "b")
            system.user_extensions_enabled = read_bool_variant(reply.get(), member);
        else return false;
        return true;
    });
    return system;
}

}  // namespace velvane::gnome
