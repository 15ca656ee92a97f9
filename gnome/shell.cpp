// Calls to velvane's extension, each with its own deadline, and what their failures mean.
#include "gnome/shell.hpp"

#include <stdexcept>

#include "core/exceptions.hpp"
#include "gnome/extension_state.hpp"
#include "gnome/interface.hpp"

namespace velvane::gnome {
namespace {

// Turns method calls on the extension into D-Bus messages and their failures into exceptions.
// Construction resolves GNOME Shell's bus name to the unique name of its current owner and checks
// the extension there; later calls go to that unique name. A public method builds its message with
// call_to, appends the arguments and passes it to send, which waits for the reply. On a refusal or
// a timeout, send either reports the window gone or leaves it to fail, which looks up the name's
// owner again to choose the message.
dbus::Clock::time_point after(std::chrono::milliseconds budget) { return dbus::Clock::now() + budget; }

// The bus's answers that mean the peer velvane called is not on the bus (any more).
bool names_a_gone_peer(const std::string& error) {
    return error == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           error == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
           error == "org.freedesktop.DBus.Error.NoReply" ||
           error == "org.freedesktop.DBus.Error.Disconnected";
}

bool names_a_missing_method(const std::string& error) {
    return error == "org.freedesktop.DBus.Error.UnknownMethod" ||
           error == "org.freedesktop.DBus.Error.UnknownObject" ||
           error == "org.freedesktop.DBus.Error.UnknownInterface" ||
           error == "org.freedesktop.DBus.Error.InvalidArgs";
}

// An empty owner means nobody holds the name; it becomes an error here, so that shell_ is never
// empty.
std::string shell_on(const dbus::Bus& bus, dbus::Clock::time_point deadline) {
    std::string owner = bus.owner_of(kShellName, deadline);
    if (owner.empty())
        throw std::runtime_error(std::string("GNOME Shell is not on the session bus (nobody owns ") +
                                 kShellName + ")");
    return owner;
}

}  // namespace

// Connecting has a budget of its own; the second one covers finding the shell and checking the
// extension together.
Shell::Shell() : Shell(dbus::Bus::session(after(kCallBudget)), after(kCallBudget)) {}

// shell_on reads bus_, so bus_ has to stay declared before shell_ in the class: members are
// initialised in declaration order. If the shell or its extension is missing, the constructor
// throws and no Shell exists.
Shell::Shell(dbus::Bus bus, dbus::Clock::time_point deadline)
    : bus_(std::move(bus)), shell_(shell_on(bus_, deadline)) {
    require_extension(bus_, shell_, deadline);
}

dbus::Message Shell::call_to(const char* member) const {
    return bus_.method_call({shell_, kObjectPath, kInterface}, member);
}

dbus::Message Shell::send(dbus::Message& call, std::chrono::milliseconds budget) const {
    // Copied now: sending seals the message, which may move the text the pointer names.
    const char* named = sd_bus_message_get_member(call.get());
    const std::string member = named ? named : "a call";
    try {
        // The budget starts here, at sending, so the time spent building the message does not
        // count.
        return bus_.call(call, after(budget));
    } catch (const dbus::CallError& error) {
        // Handled before fail() because it concerns the window and not the shell; is_valid relies
        // on this exception type.
        if (error.name() == kWindowGone)
            throw core::exceptions::WindowDoesNotValidException("Window does not valid");
        fail(member, error, budget, false);
    } catch (const dbus::TimeoutError& error) {
        fail(member, error, budget, true);
    }
}

void Shell::fail(const std::string& member, const std::exception& error, std::chrono::milliseconds budget,
                 bool timed_out) const {
    // Null for a timeout. The name then stays empty and matches none of the error names below.
    const auto* refusal = dynamic_cast<const dbus::CallError*>(&error);
    std::string name = refusal ? refusal->name() : "";
    std::string call = std::string(kInterface) + "." + member;
    // The bus's word first: the shell this finder talks to may have quit or restarted.
    std::string owner;
    try {
        // This lookup has its own budget, so a failed call can take up to 3000 ms longer before it
        // throws.
        owner = bus_.owner_of(kShellName, after(kCallBudget));
    } catch (const std::exception&) {
        // When the bus cannot say, the owner counts as unchanged, and the original error decides
        // the message.
        owner = shell_;
    }
    // Comes before the timeout check, so a call that timed out because the shell restarted is
    // reported as a restart. If shell_ is ":1.20" and the owner is now ":1.85", it restarted; with
    // no owner, it quit.
    if (owner != shell_ || names_a_gone_peer(name))
        throw std::runtime_error("GNOME Shell (" + shell_ + " on the session bus) " +
                                 (owner.empty() ? "quit" : "restarted") + " during " + call +
                                 ": call velvane.get_finder() again once it is back");
    if (timed_out)
        throw std::runtime_error("GNOME Shell did not answer " + call + " within " +
                                 std::to_string(budget.count()) + " ms");
    if (names_a_missing_method(name))
        throw std::runtime_error(std::string("velvane's GNOME Shell extension no longer answers ") +
                                 call + " (disabled, or replaced by another version): " + error.what());
    if (name == kCaptureFailed)
        throw std::runtime_error(std::string("GNOME Shell could not capture the window: ") + error.what());
    throw std::runtime_error(std::string("velvane's GNOME Shell extension failed ") + call + ": " +
                             error.what());
}

std::string Shell::list() const {
    auto call = call_to("List");
    return send(call, kCallBudget).read_string();
}

std::string Shell::window(std::uint64_t id) const {
    auto call = call_to("Window");
    call.append("t", id);
    return send(call, kCallBudget).read_string();
}

// `member` is sent as the method name unchanged. The reply is awaited though its content is
// ignored, so that a refusal still throws.
void Shell::act(const char* member, std::uint64_t id) const {
    auto call = call_to(member);
    call.append("t", id);
    send(call, kCallBudget);
}

void Shell::move(std::uint64_t id, int x, int y) const {
    auto call = call_to("Move");
    call.append("tii", id, x, y);
    send(call, kCallBudget);
}

void Shell::resize(std::uint64_t id, int width, int height) const {
    auto call = call_to("Resize");
    call.append("tii", id, width, height);
    send(call, kCallBudget);
}

std::string Shell::capture(std::uint64_t id, int fd) const {
    auto call = call_to("Capture");
    // "h" passes a file descriptor, not a plain number, so the pixels travel through the file and
    // the reply carries just their layout as JSON.
    call.append("th", id, fd);
    return send(call, kCaptureBudget).read_string();
}

}  // namespace velvane::gnome
