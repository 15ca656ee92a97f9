// The extension check: the shell's own view of the extension first (GetExtensionInfo and the
// extension system's properties), then, for a running extension, its interface version.
#include "gnome/extension_state.hpp"

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "gnome/extension_advice.hpp"
#include "gnome/extension_files.hpp"
#include "gnome/interface.hpp"
#include "gnome/shell_extensions.hpp"

namespace velvane::gnome {
namespace {

bool exists(const std::string& path) {
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

// What the advice needs besides the extension's own state: the shell's version and extension
// system, and the copies on disk (this velvane's in the form that shell loads).
void read_surroundings(const dbus::Bus& bus, const std::string& shell,
                       dbus::Clock::time_point deadline, ExtensionFacts& facts) {
    facts.system = read_extension_system(bus, shell, deadline);
    facts.installed_folder = installed_extension_folder(kExtensionUuid);
    facts.bundle = bundled_extension(facts.system.shell_version);
    facts.bundle_present = exists(facts.bundle);
}

ExtensionFacts read_facts(const dbus::Bus& bus, const std::string& shell,
                          dbus::Clock::time_point deadline) {
    ExtensionFacts facts;
    facts.info = read_extension_info(bus, shell, kExtensionUuid, deadline);
    // A running extension needs no word on the extension system: one round trip less per finder.
    if (!in_state(facts.info, ExtensionState::active)) read_surroundings(bus, shell, deadline, facts);
    return facts;
}

// NOTE: GNOME Shell loads and starts extensions one by one after it has started, and starts an
// extension that `gnome-extensions enable` names a moment after the call returns; meanwhile
// GetExtensionInfo reports it enabled but loaded only, starting, or (while loading) failed
// without a reason. velvane asks again until the state settles rather than call that a fault.
bool settling(const ExtensionInfo& info) {
    if (in_state(info, ExtensionState::activating)) return true;
    if (!info.enabled) return false;
    return in_state(info, ExtensionState::initialized) || in_state(info, ExtensionState::inactive) ||
           (in_state(info, ExtensionState::error) && info.error.empty());
}

// The facts once the extension's state has settled, or as they are at the deadline.
ExtensionFacts settled_facts(const dbus::Bus& bus, const std::string& shell,
                             dbus::Clock::time_point deadline) {
    constexpr auto kPause = std::chrono::milliseconds(20);
    auto facts = read_facts(bus, shell, deadline);
    while (settling(facts.info) && dbus::Clock::now() + kPause < deadline) {
        std::this_thread::sleep_for(kPause);
        facts = read_facts(bus, shell, deadline);
    }
    return facts;
}

// The running extension's Version(); nullopt where it offers none (an extension from before
// the method, or another one with velvane's uuid).
std::optional<unsigned> read_version(const dbus::Bus& bus, const std::string& shell,
                                     dbus::Clock::time_point deadline) {
    auto call = bus.method_call({shell, kObjectPath, kInterface}, "Version");
    try {
        auto reply = bus.call(call, deadline);
        if (!sd_bus_message_has_signature(reply.get(), "u")) return std::nullopt;
        unsigned version = 0;
        reply.read("u", &version);
        return version;
    } catch (const dbus::CallError& error) {
        const auto& name = error.name();
        if (name == "org.freedesktop.DBus.Error.UnknownMethod" ||
            name == "org.freedesktop.DBus.Error.UnknownObject" ||
            name == "org.freedesktop.DBus.Error.UnknownInterface")
            return std::nullopt;
        throw;
    }
}

constexpr const char* kExtensionsSilent =
    "its org.gnome.Shell.Extensions interface had no answer within velvane's deadline";

// What `ask` returns; the shell's silence or failure meanwhile becomes the advice for a silent shell.
template <typename Ask>
auto or_silent(Ask ask) {
    try {
        return ask();
    } catch (const dbus::TimeoutError&) {
        throw std::runtime_error(advice_for_silent_shell(kExtensionsSilent));
    } catch (const dbus::CallError& error) {
        throw std::runtime_error(advice_for_silent_shell(error.what()));
    }
}

}  // namespace

void require_extension(const dbus::Bus& bus, const std::string& shell,
                       dbus::Clock::time_point deadline) {
    auto facts = or_silent([&] { return settled_facts(bus, shell, deadline); });
    if (auto advice = advice_for(facts); !advice.empty()) throw std::runtime_error(advice);
    std::optional<unsigned> version;
    try {
        version = read_version(bus, shell, deadline);
    } catch (const dbus::TimeoutError&) {
        throw std::runtime_error(advice_for_silent_shell(
            "velvane's extension runs but had no answer to Version() within velvane's deadline"));
    }
    if (version == kInterfaceVersion) return;
    // The advice names the shell's version and this velvane's copy in the form it loads.
    or_silent([&] { read_surroundings(bus, shell, deadline, facts); });
    throw std::runtime_error(advice_for_version(version, facts));
}

}  // namespace velvane::gnome
