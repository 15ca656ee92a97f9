// The messages of the extension check. Each says which case it is and the commands that end
// it, GNOME's own (gnome-extensions, gsettings), spelt as the user types them.
#include "gnome/extension_advice.hpp"

#include <algorithm>
#include <string>

#include "gnome/interface.hpp"
#include "posix/shell_word.hpp"

namespace velvane::gnome {
namespace {

// Chooses the one message that fits the state of the extension and builds it from shared
// fragments. advice_for() runs first and returns "" for an active extension; advice_for_version()
// then compares the interface version of that running extension. advice_for_silent_shell() stands
// apart, for when the shell's answers never came. Nothing here asks the shell or the disk: the
// result rests on the facts passed in and on constants built into velvane.
const std::string kUuid = kExtensionUuid;
// These constants are built in the order they are declared, so kUuid has to stay above those that
// use it.
const std::string kName = "velvane's GNOME Shell extension (" + kUuid + ")";
const std::string kEnable = "`gnome-extensions enable " + kUuid + "`";
// Begins with a space because each message appends it right after a full stop.
const std::string kMeanwhile =
    " Meanwhile, VELVANE_BACKEND=x11 reaches this session's XWayland windows (its X11 programs) "
    "without the extension.";
// NOTE: GNOME Shell on Wayland looks for extensions, and loads their code, only when it starts;
// for the user that is logging out and in.
const std::string kRelogin = "log out and in once (GNOME Shell looks for extensions only when it starts)";
// For messages that replace a copy the shell may already have loaded, as in failed() and
// advice_for_version(); kRelogin is about finding an extension.
const std::string kReloginForCode =
    "log out and in once (GNOME Shell loads an extension's new code only when it starts)";

std::string install_step(const ExtensionFacts& facts) {
    if (facts.bundle_present)
        return "run `gnome-extensions install --force " + posix::shell_quoted(facts.bundle) + "`";
    return "build velvane from its source, whose build makes " +
           (facts.bundle.empty() ? std::string("the zip") : posix::shell_quoted(facts.bundle)) +
           ", and run `gnome-extensions install --force` on that zip (this velvane carries none)";
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out.empty() ? "none" : out;
}

// Versions that are whole majors one after the other as "42 to 50"; others as joined() lists them.
std::string span(const std::vector<std::string>& items) {
    bool whole = items.size() > 2;
    for (std::size_t i = 0; whole && i < items.size(); ++i)
        whole = !items[i].empty() && items[i].size() <= 6 && items[i].find_first_not_of("0123456789") == std::string::npos &&
                (i == 0 || std::stol(items[i]) == std::stol(items[i - 1]) + 1);
    return whole ? items.front() + " to " + items.back() : joined(items);
}

// The versions this velvane's copy is made for (kShellVersions: "50" or "49, 50").
std::vector<std::string> bundled_versions() {
    std::vector<std::string> versions;
    std::string item;
    for (char c : std::string(kShellVersions) + ",") {
        if (c == ',' || c == ' ') {
            if (!item.empty()) versions.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    return versions;
}

// "50.1" gives "50"; without a dot, find returns npos and the whole string is kept.
std::string major_of(const std::string& version) { return version.substr(0, version.find('.')); }

// The running shell as the messages name it: with its version, where it told it.
std::string shell_named(const ExtensionFacts& facts) {
    const auto& version = facts.system.shell_version;
    return version.empty() ? std::string("GNOME Shell") : "GNOME Shell " + version;
}

// As GNOME Shell decides it: an entry of shell-version that begins with the shell's major.
bool supports(const std::vector<std::string>& versions, const std::string& shell_version) {
    std::string major = major_of(shell_version);
    return std::any_of(versions.begin(), versions.end(),
                       [&](const std::string& v) { return v.compare(0, major.size(), major) == 0; });
}

// Whether the shell's major comes before the first version the extension is made for.
bool older_than(const std::string& shell_version, const std::vector<std::string>& versions) {
    auto number = [](const std::string& text) {
        std::size_t digits = text.find_first_not_of("0123456789");
        std::string major = text.substr(0, digits);
        return major.empty() || major.size() > 6 ? -1L : std::stol(major);
    };
    long shell = number(shell_version);
    return !versions.empty() && shell >= 0 && number(versions.front()) > shell;
}

std::string state_name(const std::optional<int>& state) {
    if (!state) return "without a state";
    // There is no default case: a number that matches none of these leaves the switch and is
    // reported as it is by the last return.
    switch (static_cast<ExtensionState>(*state)) {
        case ExtensionState::active: return "active";
        case ExtensionState::inactive: return "inactive";
        case ExtensionState::error: return "failed";
        case ExtensionState::out_of_date: return "out of date";
        case ExtensionState::downloading: return "downloading";
        case ExtensionState::initialized: return "loaded but never started";
        case ExtensionState::deactivating: return "stopping";
        case ExtensionState::activating: return "starting";
    }
    return "in state " + std::to_string(*state);
}

std::string not_installed(const ExtensionFacts& facts) {
    return kName + " is not installed. velvane reaches the windows of a " + shell_named(facts) +
           " Wayland session only through it, and installing it is your choice: any program of your "
           "session can then list, move, close and capture windows through it. To install it, " +
           install_step(facts) + ", then " + kRelogin + " and run " + kEnable + "." + kMeanwhile;
}

std::string not_loaded(const ExtensionFacts& facts) {
    return kName + " is installed in " + posix::shell_quoted(facts.installed_folder) +
           ", but " + shell_named(facts) + " has not loaded it: the shell looks for extensions only when it "
           "starts. Log out and in once, then run " + kEnable + "." + kMeanwhile;
}

std::string out_of_date(const ExtensionFacts& facts) {
    const auto& shell = facts.system.shell_version;
    auto tested = bundled_versions();
    if (!supports(tested, shell))
        return "GNOME Shell " + shell + " refuses " + kName + ": it is made for GNOME Shell " +
               span(tested) + " only, and the shell runs an extension only on the versions its "
               "metadata lists. " + (older_than(shell, tested)
                                          ? "velvane's extension needs GNOME Shell " + tested.front() + " or later."
                                          : "GNOME Shell " + major_of(shell) + " needs a velvane newer than this one.") +
               kMeanwhile;
    // NOTE: GNOME Shell 43 tells no extension's shell-version (it sends no arrays).
    const auto& listed = facts.info.shell_versions;
    return kName + " installed here is too old for GNOME Shell " + shell + ", which refuses it: " +
           (listed.empty() ? "its metadata does not list GNOME Shell " + major_of(shell)
                           : "its metadata lists only GNOME Shell " + joined(listed)) +
           " (the versions it was made for). This velvane's "
           "copy is made for GNOME Shell " + span(tested) + ": to install it, " +
           install_step(facts) + ", then " + kRelogin + "." + kMeanwhile;
}

// NOTE: with user extensions switched off GNOME Shell reports every one of them not enabled,
// whatever enabled-extensions lists; switching them on starts those listed there.
std::string user_extensions_off(const ExtensionFacts& facts) {
    return kName + " is installed, but " + shell_named(facts) + " has user extensions switched off: run "
           "`gsettings set org.gnome.shell disable-user-extensions false`." + kMeanwhile;
}

std::string failed(const ExtensionFacts& facts) {
    return shell_named(facts) + " could not run " + kName + ": " +
           (facts.info.error.empty() ? std::string("it gave no reason") : facts.info.error) +
           ". To install this velvane's copy again, " + install_step(facts) + ", then " +
           kReloginForCode + "." + kMeanwhile;
}

std::string not_enabled(const ExtensionFacts& facts) {
    return kName + " is installed but not enabled in " + shell_named(facts) + ": run " + kEnable +
           " (the shell starts it at once)." + kMeanwhile;
}

std::string not_running(const ExtensionFacts& facts) {
    return shell_named(facts) + " has " + kName + " enabled but does not run it (it reports it " +
           state_name(facts.info.state) + "): " + kRelogin + "; `gnome-extensions info " + kUuid +
           "` shows what the shell says of it." + kMeanwhile;
}

}  // namespace

std::string advice_for(const ExtensionFacts& facts) {
    const auto& info = facts.info;
    if (!info.known) return facts.installed_folder.empty() ? not_installed(facts) : not_loaded(facts);
    if (in_state(info, ExtensionState::active)) return "";
    if (in_state(info, ExtensionState::out_of_date)) return out_of_date(facts);
    if (!facts.system.user_extensions_enabled) return user_extensions_off(facts);
    if (in_state(info, ExtensionState::error)) return failed(facts);
    if (!info.enabled) return not_enabled(facts);
    return not_running(facts);
}

std::string advice_for_version(std::optional<unsigned> answered, const ExtensionFacts& facts) {
    const std::string ours = std::to_string(kInterfaceVersion);
    if (answered && *answered == kInterfaceVersion) return "";
    if (answered && *answered > kInterfaceVersion)
        return kName + " that " + shell_named(facts) + " runs is newer than this velvane: it speaks version " +
               std::to_string(*answered) + " of velvane's interface, this velvane version " + ours +
               ". Upgrade velvane to the release that extension came with, or install this "
               "velvane's copy instead: " + install_step(facts) + ", then " + kReloginForCode + "." +
               kMeanwhile;
    return kName + " that " + shell_named(facts) + " runs is too old for this velvane: it speaks " +
           (answered ? "version " + std::to_string(*answered) + " of velvane's interface"
                     : std::string("no version of velvane's interface that this velvane knows")) +
           ", this velvane needs version " + ours + ". To install this velvane's copy, " +
           install_step(facts) + ", then " + kReloginForCode + "." + kMeanwhile;
}

// `why` lands inside parentheses, so it should be a phrase without a closing full stop. No install
// step is offered, because the state of the extension may be unknown here.
std::string advice_for_silent_shell(const std::string& why) {
    return "GNOME Shell did not answer velvane (" + why +
           "), so velvane cannot reach the windows through its extension now." + kMeanwhile;
}

}  // namespace velvane::gnome
