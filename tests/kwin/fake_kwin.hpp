// A private dbus-daemon and a stand-in for KWin's scripting on it, for the KWin channel's
// C++ tests: the stand-in loads velvane's script file, and instead of running its JavaScript
// plays the script's part (asks for the task, answers) the way each case wants, or fails to.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "dbus/bus.hpp"
#include "kwin/channel.hpp"
#include "kwin/script.hpp"
#include "tests/processes.hpp"

namespace velvane::kwin::testing {

using ::velvane::testing_support::eventually;
using ::velvane::testing_support::Process;

inline dbus::Clock::time_point soon() { return dbus::Clock::now() + std::chrono::seconds(5); }

// A folder of the test's own, removed with the object.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velvane-kwin-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// dbus-daemon on a socket in a private folder, stopped by its pid with the object.
class PrivateBus {
public:
    PrivateBus()
        : address_("unix:path=" + folder_.path() + "/bus"),
          daemon_({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_},
                  {{"LD_PRELOAD", std::nullopt}}) {
        if (!eventually([&] { return std::filesystem::exists(folder_.path() + "/bus"); }))
            throw std::runtime_error("dbus-daemon did not listen");
    }
    const std::string& address() const { return address_; }
    dbus::Bus connect() const { return dbus::Bus::at(address_, soon()); }

private:
    TempFolder folder_;
    std::string address_;
    Process daemon_;
};

// The text between `name = "` and the next quote in the script's source, "" if none.
inline std::string quoted_value(const std::string& text, const std::string& name) {
    const std::string opening = name + " = \"";
    auto start = text.find(opening);
    if (start == std::string::npos) return "";
    start += opening.size();
    auto end = text.find('"', start);
    return end == std::string::npos ? "" : text.substr(start, end - start);
}

// How the stand-in plays the script's part.
enum class Play {
    answer,        // asks for the task, answers as the real script would
    fail,          // asks, then answers as the script does when KWin's API throws
    refuse_load,   // loadScript answers -1
    silent,        // loads and "runs" the script, which never calls back
    spoof,         // another connection answers first with the token, then the script answers
    spoof_alone,   // another connection answers with the token; the script never does
    plasma5,       // loads, but runs scripts at /<id> as Plasma 5 did
    vanish,        // leaves the bus once the script runs
    vanish_on_run, // leaves the bus when asked to run the script, without answering
    freeze,        // stops answering anything for a while when asked to run the script
};

// How long a frozen stand-in answers nothing: past a round's deadline and its unloading's.
constexpr auto kFrozen = std::chrono::milliseconds(1800);

// Two windows, top-most first, as the script describes them.
inline nlohmann::json window_a() {
    return {{"id", "{aaaaaaaa-0000-0000-0000-000000000001}"}, {"title", "alpha"}, {"pid", 101},
            {"x", 10}, {"y", 20}, {"width", 300}, {"height", 200}, {"client_width", 300},
            {"client_height", 170}, {"min_width", 50}, {"min_height", 40},
            {"max_width", 2147483647}, {"max_height", 2147483647}, {"minimized", false},
            {"maximized", 0}, {"active", true}};
}
inline nlohmann::json window_b() {
    auto b = window_a();
    b["id"] = "{bbbbbbbb-0000-0000-0000-000000000002}";
    b["title"] = "beta";
    b["pid"] = 202;
    return b;
}

// What the stand-in saw of one script it loaded.
struct Seen {
    std::string path;
    std::string text;
    mode_t mode = 0;
    uid_t owner = 0;
    bool regular = false;
    std::string task;            // the task the script was handed, "" if it asked for none
    std::string spoof_refusal;   // the D-Bus error the spoofing connection got
    std::string failure;         // why playing the script's part failed, if it did
};

class FakeKWin {
public:
    FakeKWin(const PrivateBus& bus, Play play) : address_(bus.address()), play_(play) {
        thread_ = std::thread([this] { loop(); });
        if (!eventually([this] { return ready_.load(); }))
            throw std::runtime_error("the stand-in KWin did not take its name");
    }
    ~FakeKWin() {
        stop_ = true;
        thread_.join();
    }

    void play(Play play) {
        std::lock_guard<std::mutex> lock(mutex_);
        play_ = play;
    }
    // The scripts loaded now, by name.
    std::vector<std::string> loaded() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> names;
        for (const auto& [name, id] : loaded_) names.push_back(name);
        return names;
    }
    std::vector<Seen> seen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    // Once the stand-in has left the bus (Play::vanish).
    bool gone() const { return gone_; }

private:
    void loop() {
        std::optional<dbus::Bus> bus = dbus::Bus::at(address_, soon());
        dbus::check(sd_bus_request_name(bus->get(), kKWinName, 0), "taking org.kde.KWin");
        dbus::ExportedObject scripting(*bus, "/Scripting", [&](dbus::Message& call) {
            scripting_call(*bus, call);
        });
        // KWin's own D-Bus object: see the window-information block below.
        dbus::ExportedObject kwin_object(*bus, "/KWin", [&](dbus::Message& call) { window_info_call(call); });
        ready_ = true;
        while (!stop_ && !gone_) {
            bus->serve_until([&] { return stop_ || to_run_ || frozen_ || leave_; },
                             dbus::Clock::now() + std::chrono::milliseconds(20));
            if (frozen_) {
                std::this_thread::sleep_for(kFrozen);
                frozen_ = false;
            }
            if (leave_) {
                bus.reset();
                gone_ = true;
                break;
            }
            if (to_run_) {
                auto run = std::move(*to_run_);
                to_run_.reset();
                // velvane may have given up on the round already: what failed is recorded.
                try {
                    play_script(bus, run);
                } catch (const std::exception& error) {
                    Seen failed;
                    failed.path = run;
                    failed.failure = error.what();
                    record(failed);
                }
            }
        }
        scripts_.clear();
    }

    void scripting_call(dbus::Bus& bus, dbus::Message& call) {
        std::string member = sd_bus_message_get_member(call.get());
        std::lock_guard<std::mutex> lock(mutex_);
        if (member == "loadScript") {
            std::string path = call.read_string(), name = call.read_string();
            if (play_ == Play::refuse_load) {
                check(sd_bus_reply_method_return(call.get(), "i", -1));
                return;
            }
            int id = next_id_++;
            loaded_[name] = id;
            std::string object = play_ == Play::plasma5 ? "/" + std::to_string(id)
                                                        : "/Scripting/Script" + std::to_string(id);
            scripts_[id] = std::make_unique<dbus::ExportedObject>(bus, object, [this, path](dbus::Message& run) {
                // A frozen KWin never answers this call; what else comes waits until it thaws.
                if (play_ == Play::freeze || play_ == Play::vanish_on_run) {
                    frozen_ = play_ == Play::freeze;
                    leave_ = play_ == Play::vanish_on_run;
                    return;
                }
                dbus::reply_empty(run);
                to_run_ = path;
            });
            check(sd_bus_reply_method_return(call.get(), "i", id));
        } else if (member == "unloadScript") {
            std::string name = call.read_string();
            bool found = loaded_.count(name) > 0;
            if (found) {
                scripts_.erase(loaded_[name]);
                loaded_.erase(name);
            }
            check(sd_bus_reply_method_return(call.get(), "b", found ? 1 : 0));
        } else {
            throw std::runtime_error("the stand-in has no " + member);
        }
    }

    static void check(int result) { dbus::check(result, "the stand-in's reply"); }

    // Plays the script at `path`, which KWin has just been asked to run.
    void play_script(std::optional<dbus::Bus>& bus, const std::string& path) {
        Seen seen;
        seen.path = path;
        struct stat status {};
        if (lstat(path.c_str(), &status) == 0) {
            seen.mode = status.st_mode & 07777;
            seen.owner = status.st_uid;
            seen.regular = S_ISREG(status.st_mode);
        }
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        seen.text = text.str();
        const std::string service = quoted_value(seen.text, "service");
        const std::string token = quoted_value(seen.text, "token");
        Play play;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            play = play_;
        }
        if (play == Play::vanish) {
            bus.reset();
            gone_ = true;
        }
        if (play == Play::silent || play == Play::vanish || service.empty() || token.empty()) {
            record(seen);
            return;
        }
        dbus::Target velvane{service, kAnswerPath, kAnswerInterface};
        if (play == Play::spoof || play == Play::spoof_alone)
            seen.spoof_refusal = spoof(velvane, token);
        if (play != Play::spoof_alone) {
            auto ask = bus->method_call(velvane, "Task");
            ask.append("s", token.c_str());
            seen.task = bus->call(ask, soon()).read_string();
            auto result = play == Play::fail
                              ? nlohmann::json{{"error", "TypeError: w.setMaximize is not a function"}}
                              : result_for(nlohmann::json::parse(seen.task));
            // Recorded first: once velvane has the answer, the test may look.
            record(seen);
            auto answer = bus->method_call(velvane, "Answer");
            answer.append("ss", token.c_str(), result.dump().c_str());
            bus->call(answer, soon());
            return;
        }
        record(seen);
    }

    // Another program on the bus answers in the script's place; the error it got back.
    std::string spoof(const dbus::Target& velvane, const std::string& token) {
        auto other = dbus::Bus::at(address_, soon());
        auto answer = other.method_call(velvane, "Answer");
        auto window = window_b();
        window["title"] = "forged";
        nlohmann::json forged{{"windows", nlohmann::json::array({window})}};
        answer.append("ss", token.c_str(), forged.dump().c_str());
        try {
            other.call(answer, soon());
            return "";
        } catch (const dbus::CallError& error) {
            return error.name();
        }
    }

    static nlohmann::json result_for(const nlohmann::json& task) {
        if (task["op"] == "list") return {{"windows", {window_a(), window_b()}}};
        if (task["id"] == window_a()["id"]) return {{"window", window_a()}};
        return {{"gone", true}};
    }

    void record(const Seen& seen) {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(seen);
    }

    std::string address_;
    mutable std::mutex mutex_;
    Play play_;
    std::map<std::string, int> loaded_;
    std::map<int, std::unique_ptr<dbus::ExportedObject>> scripts_;
    std::vector<Seen> seen_;
    std::optional<std::string> to_run_;
    bool frozen_ = false, leave_ = false;
    int next_id_ = 0;
    std::atomic<bool> ready_{false}, stop_{false}, gone_{false};
    std::thread thread_;

    // The window information KWin's /KWin object gives without a script (getWindowInfo).
public:
    enum class Info {
        answer,  // alpha's map as KWin 6 gives it; an empty map for any other id
        absent,  // no getWindowInfo, as if KWin had none
        silent,  // never answers
        vanish,  // leaves the bus when asked
    };
    void info_play(Info play) { info_play_ = play; }
    // How many getWindowInfo calls the stand-in has received.
    int info_calls() const { return info_calls_; }

    // A dock's id, a window KWin knows that the script never lists.
    static constexpr const char* kDockId = "{dddddddd-0000-0000-0000-000000000004}";

private:
    void window_info_call(dbus::Message& call) {
        std::string member = sd_bus_message_get_member(call.get());
        if (member != "getWindowInfo" || info_play_ == Info::absent) {
            check(sd_bus_reply_method_errorf(call.get(), SD_BUS_ERROR_UNKNOWN_METHOD,
                                             "No such method '%s'", member.c_str()));
            return;
        }
        ++info_calls_;
        if (info_play_ == Info::silent) return;
        if (info_play_ == Info::vanish) {
            leave_ = true;
            return;
        }
        const std::string id = call.read_string();
        sd_bus_message* created = nullptr;
        check(sd_bus_message_new_method_return(call.get(), &created));
        dbus::Message reply(created);
        check(sd_bus_message_open_container(reply.get(), 'a', "{sv}"));
        if (id == window_a()["id"] || id == kDockId) append_alpha_info(reply, id == kDockId ? 2 : 0);
        check(sd_bus_message_close_container(reply.get()));
        check(sd_bus_send(nullptr, reply.get(), nullptr));
    }

    // KWin 6's fields for alpha: the frame in floating point, the kind as NET::WindowType, and
    // values velvane does not read (a string list among them).
    static void append_alpha_info(dbus::Message& reply, int type) {
        auto entry = [&](const char* key, const char* signature, auto... value) {
            check(sd_bus_message_open_container(reply.get(), 'e', "sv"));
            check(sd_bus_message_append(reply.get(), "s", key));
            check(sd_bus_message_append(reply.get(), "v", signature, value...));
            check(sd_bus_message_close_container(reply.get()));
        };
        entry("activities", "as", 0);
        entry("caption", "s", "alpha");
        entry("desktops", "as", 1, "desktop-1");
        entry("height", "d", 200.0);
        entry("minimized", "b", 0);
        entry("pid", "i", 101);
        entry("type", "i", type);
        entry("uuid", "s", window_a()["id"].get<std::string>().c_str());
        entry("width", "d", 300.0);
        entry("x", "d", 10.0);
        entry("y", "d", 20.0);
    }

    std::atomic<Info> info_play_{Info::answer};
    std::atomic<int> info_calls_{0};
};

// Points XDG_RUNTIME_DIR at a folder of the test's own for the object's life.
class PrivateRuntime {
public:
    PrivateRuntime() {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) saved_ = old;
        setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
    }
    ~PrivateRuntime() {
        if (saved_) setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }
    const std::string& path() const { return folder_.path(); }
    // velvane's script files in it now (dbus-daemon keeps a folder of its own there too).
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
            auto name = entry.path().filename().string();
            if (name.rfind("velvane-kwin-", 0) == 0) names.push_back(name);
        }
        return names;
    }

private:
    TempFolder folder_;
    std::optional<std::string> saved_;
};

}  // namespace velvane::kwin::testing
