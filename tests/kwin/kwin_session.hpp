// A headless KWin of the test's own: a private runtime folder, home, data and cache folders
// and session bus, KWin started as Plasma's session starts it (kwin_wayland_wrapper, which
// listens on a socket it names itself and runs kwin_wayland) and stopped by pid, and its clients' windows found through a
// KWin script of the test's own (their KWin ids and frame sizes, as KWin itself reports them).
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "dbus/bus.hpp"
#include "posix/unique_fd.hpp"
#include "tests/support/private_bus.hpp"
#include "tests/support/temporary_folder.hpp"
#include "tests/processes.hpp"

namespace velvane::testing_support {

// A window as KWin lists it.
struct KWinWindow {
    std::string id;
    int width = 0, height = 0;
};

class KWinSession {
public:
    // `kwin_environment`: more variables for KWin alone.
    explicit KWinSession(const Environment& kwin_environment = {})
        : runtime_(make_folder("runtime", 0700)), bus_(),
          kwin_(start_kwin(kwin_environment)),
          client_bus_(dbus::Bus::at(bus_.address(), dbus::Clock::now() + kDeadline)) {
        const bool ready = eventually([&] {
            socket_ = socket_of(kwin_.pid());
            return !socket_.empty() && !display_().empty() &&
                   !client_bus_.owner_of("org.kde.KWin", dbus::Clock::now() + kDeadline).empty();
        });
        if (!ready) throw std::runtime_error("KWin did not come up");
        display_name_ = display_();
        auto request = client_bus_.method_call(
            {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus"}, "RequestName");
        request.append("su", kListener, 0u);
        client_bus_.call(request, dbus::Clock::now() + kDeadline);
    }

    const std::string& bus_address() const noexcept { return bus_.address(); }
    const dbus::Bus& bus() const noexcept { return client_bus_; }
    std::string data_home() const { return folder_ / "data"; }

    // What a program of this session sees: the runtime folder, Wayland socket, X display, bus,
    // home and XDG folders.
    Environment environment() const {
        return {{"XDG_RUNTIME_DIR", runtime_},
                {"WAYLAND_DISPLAY", socket_},
                {"DISPLAY", display_name_},
                {"XAUTHORITY", x_authority()},
                {"DBUS_SESSION_BUS_ADDRESS", bus_.address()},
                {"HOME", folder_ / "home"},
                {"XDG_DATA_HOME", folder_ / "data"},
                {"XDG_CACHE_HOME", folder_ / "cache"},
                {"XDG_CONFIG_HOME", folder_ / "config"},
                {"LD_PRELOAD", std::nullopt}};
    }

    // The window of process `pid` once KWin lists it.
    KWinWindow window_of(pid_t pid) {
        std::optional<KWinWindow> found;
        eventually([&] {
            std::string listing;
            try {
                listing = list_windows();
            } catch (const dbus::CallError&) {
                return false;  // KWin's scripting is not up yet
            }
            std::istringstream lines(listing);
            std::string line;
            while (std::getline(lines, line)) {
                std::istringstream words(line);
                KWinWindow window;
                long window_pid = 0;
                if (words >> window.id >> window_pid >> window.width >> window.height && window_pid == pid)
                    found = window;
            }
            return found.has_value();
        });
        if (!found) throw std::runtime_error("KWin lists no window of process " + std::to_string(pid));
        return *found;
    }

private:
    static constexpr const char* kListener = "org.velvane.TestWindows";
    // KWin's scripts hand values back by calling the test's object; the text is the test's own.
    static constexpr const char* kScript = R"(
const lines = [];
for (const w of workspace.stackingOrder)
    lines.push([String(w.internalId), w.pid, w.frameGeometry.width, w.frameGeometry.height].join(" "));
callDBus("org.velvane.TestWindows", "/velvane/test", "org.velvane.Test", "windows", lines.join("\n"));
)";

    std::string make_folder(const char* name, mode_t mode) {
        const std::string path = folder_ / name;
        std::filesystem::create_directory(path);
        chmod(path.c_str(), mode);
        for (const char* other : {"home", "data", "cache", "config"})
            std::filesystem::create_directory(folder_ / other);
        return path;
    }

    Process start_kwin(const Environment& extra) {
        // XWayland starts only where the X sockets' folder is everyone's.
        std::filesystem::create_directories("/tmp/.X11-unix");
        chmod("/tmp/.X11-unix", 01777);
        Environment environment = {{"XDG_RUNTIME_DIR", runtime_},
                                   {"DBUS_SESSION_BUS_ADDRESS", bus_.address()},
                                   {"HOME", folder_ / "home"},
                                   {"XDG_DATA_HOME", folder_ / "data"},
                                   {"XDG_CACHE_HOME", folder_ / "cache"},
                                   {"XDG_CONFIG_HOME", folder_ / "config"},
                                   {"WAYLAND_DISPLAY", std::nullopt},
                                   {"DISPLAY", std::nullopt},
                                   {"LD_PRELOAD", std::nullopt}};
        for (const auto& [name, value] : extra) environment[name] = value;
        return Process({"kwin_wayland_wrapper", "--virtual", "--width", "1280", "--height", "720",
                        "--xwayland", "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"},
                       environment);
    }

    // The runtime folder's socket that process `pid` listens on, "" while there is none.
    std::string socket_of(pid_t pid) const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(runtime_, error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("wayland-", 0) == 0 && entry.is_socket() && listener_of(entry.path()) == pid)
                return name;
        }
        return "";
    }

    static pid_t listener_of(const std::filesystem::path& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string text = path.string();
        if (text.size() >= sizeof(address.sun_path)) return 0;
        text.copy(address.sun_path, text.size());
        posix::UniqueFd probe(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ucred peer{};
        socklen_t length = sizeof(peer);
        if (!probe || connect(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            getsockopt(probe.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
            return 0;
        return peer.pid;
    }

    // The authority file the wrapper made for its XWayland, which X clients need.
    std::string x_authority() const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(runtime_, error))
            if (entry.path().filename().string().rfind("xauth_", 0) == 0) return entry.path();
        return "";
    }

    // The X display KWin took: the one whose lock file holds KWin's pid (another X server may
    // hold :0 on a test machine).
    std::string display_() const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".X", 0) != 0 || name.size() < 8 || name.substr(name.size() - 5) != "-lock") continue;
            std::ifstream lock(entry.path());
            long pid = 0;
            if (lock >> pid && pid == kwin_.pid()) return ":" + name.substr(2, name.size() - 7);
        }
        return "";
    }

    // One round of the test's script: KWin's windows, one "id pid width height" line each.
    std::string list_windows() {
        const std::string path = folder_ / "windows.js";
        std::ofstream(path) << kScript;
        std::string answer;
        bool answered = false;
        dbus::ExportedObject listener(client_bus_, "/velvane/test", [&](dbus::Message& call) {
            answer = call.read_string();
            answered = true;
            dbus::reply_empty(call);
        });
        const auto deadline = dbus::Clock::now() + kDeadline;
        const dbus::Target scripting{"org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting"};
        auto load = client_bus_.method_call(scripting, "loadScript");
        load.append("ss", path.c_str(), "velvane-test-windows");
        auto loaded = client_bus_.call(load, deadline);
        std::int32_t id = -1;
        loaded.read("i", &id);
        auto run = client_bus_.method_call(
            {"org.kde.KWin", "/Scripting/Script" + std::to_string(id), "org.kde.kwin.Script"}, "run");
        client_bus_.call(run, deadline);
        client_bus_.serve_until([&] { return answered; }, deadline);
        auto unload = client_bus_.method_call(scripting, "unloadScript");
        unload.append("s", "velvane-test-windows");
        client_bus_.call(unload, deadline);
        return answer;
    }

    TemporaryFolder folder_;
    std::string runtime_;
    PrivateBus bus_;
    Process kwin_;
    dbus::Bus client_bus_;
    std::string socket_;
    std::string display_name_;
};

}  // namespace velvane::testing_support
