// The extension's presence and version, read from its own Version().
#include "gnome/extension_state.hpp"

#include <cstdint>
#include <stdexcept>

#include "gnome/interface.hpp"

namespace velvane::gnome {

void require_extension(const dbus::Bus& bus, const std::string& shell, dbus::Clock::time_point deadline) {
    auto call = bus.method_call({shell, kObjectPath, kInterface}, "Version");
    std::uint32_t version = 0;
    try {
        auto reply = bus.call(call, deadline);
        reply.read("u", &version);
    } catch (const dbus::CallError& error) {
        throw std::runtime_error(std::string("velvane's GNOME Shell extension (") + kExtensionUuid +
                                 ") does not answer in this session: " + error.what());
    }
    if (version != kInterfaceVersion)
        throw std::runtime_error("velvane's GNOME Shell extension speaks version " +
                                 std::to_string(version) + " of its interface; this velvane needs " +
                                 std::to_string(kInterfaceVersion));
}

}  // namespace velvane::gnome
