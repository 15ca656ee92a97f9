// Calls to velvane's extension, each with its own deadline, and what their failures mean.
#include "gnome/shell.hpp"

#include <stdexcept>
#include <utility>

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

// The bus's answers that it had nobody to hand the call to: the peer had gone before it.
bool names_a_peer_gone_before(const std::string& error) {
    return error == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           error == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

bool names_a_missing_method(const std::string& error) {
    return error == "org.freedesktop.DBus.Error.UnknownMethod" ||
           error == "org.freedesktop.DBus.Error.UnknownObject" ||
           error == "org.freedesktop.DBus.Error.UnknownInterface" ||
           error == "org.freedesktop.DBus.Error.InvalidArgs";
}

// What a call does, in the words of velvane's errors.
std::string doing(const std::string& member) {
    static const std::pair<const char*, const char*> kWords[] = {
        {"List", "list the windows"},      {"Window", "read the window"},
        {"Move", "move the window"},       {"Resize", "resize the window"},
        {"Minimize", "minimise the window"}, {"Unminimize", "restore the window"},
        {"Maximize", "maximise the window"}, {"Unmaximize", "restore the window"},
        {"Activate", "activate the window"}, {"Lower", "lower the window"},
        {"MakeAbove", "keep the window above the others"},
        {"UnmakeAbove", "let the window go below the others again"},
        {"Close", "close the window"},     {"Capture", "capture the window"},
    };
    for (const auto& [name, words] : kWords)
        if (member == name) return words;
    return "answer " + member;
}

// The reason the peer gave in its error reply, without the call and the error's name that
// CallError's text leads with.
std::string reason_of(const dbus::CallError& error) {
    const std::string text = error.what(), lead = error.name() + ": ";
    auto at = text.find(lead);
    if (at == std::string::npos || at + lead.size() == text.size()) return "it gave no reason";
    return text.substr(at + lead.size());
}

// The shell this finder talks to left the bus: before the call, or while it was being served.
std::string gone(bool quit, const std::string& error, const std::string& call) {
    const std::string when =
        names_a_peer_gone_before(error) ? " before this call (" + call + ")" : " during " + call;
    return std::string("GNOME Shell ") + (quit ? "quit" : "restarted") + when + ": call velvane.get_finder() again" +
           (quit ? " once it is back" : ", which reaches the new shell");
}

// The extension's refusal of `member`, its reason told in velvane's words.
std::string refused(const std::string& member, const std::string& call, const std::exception& error) {
    const auto* refusal = dynamic_cast<const dbus::CallError*>(&error);
    const std::string name = refusal ? refusal->name() : "";
    if (names_a_missing_method(name))
        return "velvane's GNOME Shell extension no longer answers " + call +
               " (it was disabled, or replaced by another version): call velvane.get_finder() again, "
               "which says what to do";
    if (name == kCaptureFailed) return "GNOME Shell could not capture the window: " + reason_of(*refusal);
    if (name == kBusy)
        return "GNOME Shell is still busy with this finder's previous capture (velvane's extension "
               "takes one capture at a time from each finder)";
    const std::string could_not = "velvane's GNOME Shell extension could not " + doing(member) + ": ";
    if (name == kFailed) return could_not + reason_of(*refusal);
    // Not one of the extension's own refusals: its name is all a bug report has to go on.
    return could_not + (refusal ? reason_of(*refusal) + " (" + name + ")" : error.what());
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
    const auto* refusal = dynamic_cast<const dbus::CallError*>(&error);
    std::string name = refusal ? refusal->name() : "";
    std::string call = std::string(kInterface) + "." + member;
    // The bus's word first: the shell this finder talks to may have quit or restarted.
    std::string owner;
    try {
        owner = bus_.owner_of(kShellName, after(kCallBudget));
    } catch (const std::exception&) {
        owner = shell_;
    }
    if (owner != shell_ || names_a_gone_peer(name))
        throw std::runtime_error(gone(owner.empty(), name, call));
    if (timed_out)
        throw std::runtime_error("GNOME Shell did not answer " + call + " within " +
                                 std::to_string(budget.count()) + " ms");
    throw std::runtime_error(refused(member, call, error));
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

std::string Shell::move(std::uint64_t id, int x, int y) const {
    auto call = call_to("Move");
    call.append("tii", id, x, y);
    return send(call, kCallBudget).read_string();
}

std::string Shell::resize(std::uint64_t id, int width, int height) const {
    auto call = call_to("Resize");
    call.append("tii", id, width, height);
    return send(call, kCallBudget).read_string();
}

std::string Shell::capture(std::uint64_t id, int fd) const {
    auto call = call_to("Capture");
    // "h" passes a file descriptor, not a plain number, so the pixels travel through the file and
    // the reply carries just their layout as JSON.
    call.append("th", id, fd);
    return send(call, kCaptureBudget).read_string();
}

}  // namespace velvane::gnome
