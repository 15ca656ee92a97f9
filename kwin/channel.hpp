// One finder's channel to KWin: each call one round of velvane's script, answers taken from
// KWin's own connection alone.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "dbus/bus.hpp"
#include "kwin/dialect.hpp"

namespace velvane::kwin {

inline constexpr const char* kKWinName = "org.kde.KWin";

class Channel {
public:
    // Serves velvane's answer object on `bus`; a round that takes longer than `timeout` fails.
    Channel(dbus::Bus bus, std::chrono::milliseconds timeout);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Runs velvane's script on `task`, in the dialect of the KWin it finds first (Plasma 5.27's
    // or 6's), and returns the script's answer. Throws std::runtime_error saying what went
    // wrong: KWin missing, older than 5.27, refusing the script, leaving mid-call or failing
    // in the script; dbus::TimeoutError (a
    // std::runtime_error) when KWin or the script did not answer in time. The script is
    // unloaded and its file removed on every path, a load that timed out included.
    nlohmann::json run(const nlohmann::json& task);

    const dbus::Bus& bus() const noexcept { return bus_; }

private:
    struct Round;
    class Loads;
    // The exported object's calls: "Task" hands the task out, "Answer" takes the result.
    void serve(dbus::Message& call);
    nlohmann::json run_bounded(const nlohmann::json& task);
    nlohmann::json round_trip(const nlohmann::json& task, dbus::Clock::time_point deadline);
    Dialect dialect(const std::string& kwin, dbus::Clock::time_point deadline);
    // Loads the script at `path` until KWin gives a load an object of its own, and runs it.
    void load_and_start(const std::string& kwin, Dialect dialect, const std::string& path,
                        const std::string& token, Loads& loads, dbus::Clock::time_point deadline);
    // What loadScript(path, name) gave: the script's id, and whether KWin listed an object for
    // that id just before the load, another script's then (KWin numbers a script by how many
    // are loaded, so an id comes again once an earlier script is unloaded).
    struct Load {
        int id;
        bool listed_before;
    };
    Load load(const std::string& kwin, Dialect dialect, const std::string& path,
              const std::string& name, dbus::Clock::time_point deadline) const;
    // run() on the script's `object`; false when KWin has no such object.
    bool start(const std::string& kwin, const std::string& object,
               dbus::Clock::time_point deadline) const;
    // Follows KWin's unique name `kwin` leaving org.kde.KWin, and no other name.
    void watch(const std::string& kwin);
    static int on_owner_changed(sd_bus_message* signal, void* self, sd_bus_error* error) noexcept;

    dbus::Bus bus_;
    std::chrono::milliseconds timeout_;
    bool debug_;
    std::optional<Dialect> dialect_;
    std::unique_ptr<dbus::ExportedObject> object_;
    sd_bus_slot* owner_watch_ = nullptr;
    std::string watched_;
    Round* round_ = nullptr;
};

}  // namespace velvane::kwin
