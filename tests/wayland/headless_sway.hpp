// A headless sway on a private runtime directory for the C++ tests that need a real one.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "tests/processes.hpp"
#include "tests/support/temporary_folder.hpp"

namespace velvane::wayland::testing_support {

// sway with the suites' one configuration (tests/wayland/sway.config, VELVANE_SWAY_CONFIG
// from CMake), stopped and reaped with its Process.
class HeadlessSway {
public:
    HeadlessSway() : home_(make_home(folder_)), socket_(home_ + "/runtime/sway-ipc.sock"),
                     sway_({"sway", "--config", VELVANE_SWAY_CONFIG},
                           {{"DISPLAY", std::nullopt},
                            {"WAYLAND_DISPLAY", std::nullopt},
                            {"WAYLAND_SOCKET", std::nullopt},
                            {"I3SOCK", std::nullopt},
                            {"LD_PRELOAD", std::nullopt},
                            {"XDG_RUNTIME_DIR", home_ + "/runtime"},
                            {"HOME", home_},
                            {"XDG_CONFIG_HOME", home_ + "/config"},
                            {"SWAYSOCK", socket_},
                            {"WLR_BACKENDS", "headless"},
                            {"WLR_RENDERER", "pixman"},
                            {"WLR_LIBINPUT_NO_DEVICES", "1"}}) {}
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    // Its IPC socket, and its runtime directory (where it puts its Wayland socket).
    const std::string& socket() const { return socket_; }
    std::string runtime() const { return home_ + "/runtime"; }
    // The name of its Wayland socket in runtime(), "" until it listens.
    std::string wayland_display() const {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(runtime(), ignored)) {
            std::string name = entry.path().filename().string();
            if (name.rfind("wayland-", 0) == 0 && entry.is_socket(ignored)) return name;
        }
        return "";
    }
    // Ends it, as a crash would end it for its clients: both its sockets close.
    void end() { sway_.stop(std::chrono::seconds(0)); }

private:
    static std::string make_home(const ::velvane::testing_support::TemporaryFolder& folder) {
        mkdir((folder / "runtime").c_str(), 0700);
        return folder.path().string();
    }

    // First, so that sway has stopped before its home goes.
    ::velvane::testing_support::TemporaryFolder folder_{"sway"};
    std::string home_;
    std::string socket_;
    ::velvane::testing_support::Process sway_;
};

}  // namespace velvane::wayland::testing_support
