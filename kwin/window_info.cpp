// Asking KWin's /KWin object for one window's information, and reading its a{sv} answer.
#include "kwin/window_info.hpp"

#include <cstdint>
#include <stdexcept>

#include "kwin/channel.hpp"

namespace velvane::kwin {
namespace {

using dbus::Clock;

bool is_named(const dbus::CallError& error, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (error.name() == name) return true;
    return false;
}

// One variant's value of a basic type; null for any other (arrays, maps), which is skipped.
nlohmann::json read_variant(sd_bus_message* message) {
    char type = 0;
    const char* contents = nullptr;
    dbus::check(sd_bus_message_peek_type(message, &type, &contents), "reading a D-Bus variant");
    dbus::check(sd_bus_message_enter_container(message, 'v', contents), "reading a D-Bus variant");
    nlohmann::json value;
    const std::string signature = contents ? contents : "";
    if (signature == "s") {
        const char* text = nullptr;
        dbus::check(sd_bus_message_read(message, "s", &text), "reading a D-Bus string");
        value = text;
    } else if (signature == "b") {
        int flag = 0;
        dbus::check(sd_bus_message_read(message, "b", &flag), "reading a D-Bus boolean");
        value = flag != 0;
    } else if (signature == "i") {
        std::int32_t number = 0;
        dbus::check(sd_bus_message_read(message, "i", &number), "reading a D-Bus number");
        value = number;
    } else if (signature == "u") {
        std::uint32_t number = 0;
        dbus::check(sd_bus_message_read(message, "u", &number), "reading a D-Bus number");
        value = number;
    } else if (signature == "x") {
        std::int64_t number = 0;
        dbus::check(sd_bus_message_read(message, "x", &number), "reading a D-Bus number");
        value = number;
    } else if (signature == "d") {
        double number = 0;
        dbus::check(sd_bus_message_read(message, "d", &number), "reading a D-Bus number");
        value = number;
    } else {
        dbus::check(sd_bus_message_skip(message, contents), "skipping a D-Bus value");
    }
    dbus::check(sd_bus_message_exit_container(message), "reading a D-Bus variant");
    return value;
}

[[noreturn]] void throw_absent() {
    throw std::runtime_error(
        "KWin is not running on this session bus (nobody owns org.kde.KWin); velvane reaches "
        "KDE Plasma's windows through KWin's scripting");
}

}  // namespace

nlohmann::json read_info_map(dbus::Message& reply) {
    sd_bus_message* message = reply.get();
    dbus::check(sd_bus_message_enter_container(message, 'a', "{sv}"), "reading KWin's window map");
    nlohmann::json info = nlohmann::json::object();
    while (dbus::check(sd_bus_message_enter_container(message, 'e', "sv"), "reading KWin's window map") > 0) {
        const char* key = nullptr;
        dbus::check(sd_bus_message_read(message, "s", &key), "reading KWin's window map");
        auto value = read_variant(message);
        if (!value.is_null()) info[key] = std::move(value);
        dbus::check(sd_bus_message_exit_container(message), "reading KWin's window map");
    }
    dbus::check(sd_bus_message_exit_container(message), "reading KWin's window map");
    return info;
}

nlohmann::json window_info(const dbus::Bus& bus, const std::string& id,
                           std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    auto call = bus.method_call({kKWinName, "/KWin", "org.kde.KWin"}, "getWindowInfo");
    call.append("s", id.c_str());
    try {
        auto reply = bus.call(call, deadline);
        return read_info_map(reply);
    } catch (const dbus::CallError& error) {
        if (is_named(error, {"org.freedesktop.DBus.Error.ServiceUnknown",
                             "org.freedesktop.DBus.Error.NameHasNoOwner"}))
            throw_absent();
        if (is_named(error, {"org.freedesktop.DBus.Error.UnknownObject",
                             "org.freedesktop.DBus.Error.UnknownMethod",
                             "org.freedesktop.DBus.Error.UnknownInterface"}))
            throw std::runtime_error("this KWin offers no getWindowInfo on /KWin (" + error.name() +
                                     "); velvane reads windows through the getWindowInfo of KDE Plasma 5.27's KWin and "
                                     "later ones");
        throw std::runtime_error("KWin failed to read a window" +
                                 (error.reason().empty() ? "" : ": " + error.reason()) + " (" +
                                 error.name() + ")");
    } catch (const dbus::PeerLeftError&) {
        throw std::runtime_error("KWin quit while velvane read a window (it left the session bus "
                                 "without answering, org.freedesktop.DBus.Error.NoReply)");
    } catch (const dbus::TimeoutError&) {
        throw dbus::TimeoutError("KWin did not answer within " + std::to_string(timeout.count()) +
                                 " ms (reading a window)");
    }
}

}  // namespace velvane::kwin
