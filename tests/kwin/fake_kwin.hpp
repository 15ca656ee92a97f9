// A stand-in for KWin's scripting on a private dbus-daemon, for the KWin channel's
// C++ tests: the stand-in loads velvane's script file, and instead of running its JavaScript
// plays the script's part (asks for the task, answers) the way each case wants, or fails to.
// It numbers scripts as KWin does, by how many are loaded, so a number comes again after an
// unload and a script whose object's path is taken gets no object; and it answers run() only
// once the script has asked for its task, as KWin answers once the script has run.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "tests/support/private_bus.hpp"
#include "tests/support/served_peer.hpp"
#include "tests/support/temporary_folder.hpp"

namespace velvane::kwin::testing {

using ::velvane::testing_support::eventually;
using ::velvane::testing_support::PrivateBus;
using ::velvane::testing_support::ServedPeer;
using ::velvane::testing_support::TemporaryFolder;

inline dbus::Clock::time_point soon() { return dbus::Clock::now() + std::chrono::seconds(5); }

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
    plasma5,       // says it is KWin 5.27, and offers scripts at /<id>, listed under /
    vanish,        // leaves the bus once the script runs
    vanish_on_run, // leaves the bus when asked to run the script, without answering
    freeze,        // stops answering anything for a while when asked to run the script
    freeze_on_load,  // stops answering anything for a while when a script is loaded, then loads it
    stale_listing,   // lists no script objects under /Scripting, as if a load had come between
    crowded_listing, // lists an object for every number, as if each were gone only by the load
    no_object,       // gives the next load no object, as if its path had been taken and freed
    release_other,   // releases another name of its own when asked to run the script
};

// A name the stand-in owns besides org.kde.KWin, as KWin owns several.
constexpr const char* kOtherName = "org.kde.KWin.Other";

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
    FakeKWin(const PrivateBus& bus, Play play) : address_(bus.address()), play_(play), peer_(serve()) {}
    ~FakeKWin() {
        peer_.leave();
        for (auto& spoofer : spoofers_) spoofer.join();
    }

    void play(Play play) {
        std::lock_guard<std::mutex> lock(mutex_);
        play_ = play;
    }
    // The scripts loaded now, by name.
    std::vector<std::string> loaded() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> names;
        for (const auto& script : loaded_) names.push_back(script.name);
        return names;
    }
    std::vector<Seen> seen() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    // Once the stand-in has left the bus (Play::vanish).
    bool gone() const { return peer_.gone(); }
    // Once a frozen stand-in serves its connection again (and has done what was queued).
    bool thawed() const { return !frozen_; }

private:
    struct Script {
        std::string name;
        std::string path;
        int id;
        bool has_object;
    };
    struct ToRun {
        std::string path;
        dbus::Message call;
    };

    // org.kde.KWin and another name of KWin's; its scripting, and its own D-Bus object: its
    // version (supportInformation) and the window information of the block below. What the
    // script does happens between calls, where it may call velvane and wait.
    ServedPeer serve() {
        auto scripting = [this](dbus::Message& call) { scripting_call(call); };
        auto version = [this](dbus::Message& call) {
            std::lock_guard<std::mutex> lock(mutex_);
            dbus::reply_string(call, play_ == Play::plasma5 ? "KWin version: 5.27.11\n"
                                                           : "KWin version: 6.7.4\n");
        };
        // The root lists KWin's objects: Plasma 5's scripts' among them.
        auto root = [this](dbus::Message& call) { root_call(call); };
        auto kwin_object = ::velvane::testing_support::by_member(
            {{"supportInformation", version}}, [this](dbus::Message& call) { window_info_call(call); });
        return ServedPeer(
            address_, std::vector<std::string>{kKWinName, kOtherName},
            std::vector<ServedPeer::Object>{
                {"/Scripting", scripting}, {"/", root}, {"/KWin", kwin_object}},
            ServedPeer::Chores{[this] { return to_run_ || frozen_; }, [this] { chores(); }});
    }

    void chores() {
        if (frozen_) thaw();
        if (!to_run_) return;
        auto run = std::move(*to_run_);
        to_run_.reset();
        // velvane may have given up on the round already: what failed is recorded.
        try {
            play_script(run);
        } catch (const std::exception& error) {
            Seen failed;
            failed.path = run.path;
            failed.failure = error.what();
            record(failed);
        }
    }

    // A frozen KWin serves nothing for a while, then does the load it was frozen on first.
    void thaw() {
        std::this_thread::sleep_for(kFrozen);
        frozen_ = false;
        if (!frozen_load_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        auto load = std::move(*frozen_load_);
        frozen_load_.reset();
        load_script(load);
    }

    void root_call(dbus::Message& call) {
        if (std::string(sd_bus_message_get_member(call.get())) != "Introspect")
            throw std::runtime_error("the stand-in's root has no such method");
        std::lock_guard<std::mutex> lock(mutex_);
        std::string listing = "<node>\n  <node name=\"KWin\"/>\n  <node name=\"Scripting\"/>\n";
        for (const auto& [id, object] : objects_)
            if (play_ == Play::plasma5) listing += "  <node name=\"" + std::to_string(id) + "\"/>\n";
        dbus::reply_string(call, listing + "</node>\n");
    }

    void scripting_call(dbus::Message& call) {
        std::string member = sd_bus_message_get_member(call.get());
        std::lock_guard<std::mutex> lock(mutex_);
        if (member == "Introspect") {
            std::string listing = "<node>\n";
            for (const auto& [id, object] : objects_)
                if (play_ != Play::stale_listing && play_ != Play::plasma5)
                    listing += "  <node name=\"Script" + std::to_string(id) + "\"/>\n";
            for (int id = 0; play_ == Play::crowded_listing && id < 64; ++id)
                listing += "  <node name=\"Script" + std::to_string(id) + "\"/>\n";
            dbus::reply_string(call, listing + "</node>\n");
        } else if (member == "loadScript") {
            if (play_ == Play::freeze_on_load) {
                // Nothing is served until it thaws; the load is then the first thing done.
                frozen_load_ = dbus::Message(sd_bus_message_ref(call.get()));
                frozen_ = true;
                play_ = Play::answer;
                return;
            }
            load_script(call);
        } else if (member == "unloadScript") {
            std::string name = call.read_string();
            auto found = std::find_if(loaded_.begin(), loaded_.end(),
                                      [&](const auto& script) { return script.name == name; });
            if (found != loaded_.end()) {
                if (found->has_object) objects_.erase(found->id);
                loaded_.erase(found);
            }
            check(sd_bus_reply_method_return(call.get(), "b", found != loaded_.end() ? 1 : 0));
        } else {
            throw std::runtime_error("the stand-in has no " + member);
        }
    }

    // KWin's loadScript: the number is how many scripts are loaded; a script whose object's
    // path is another's gets no object.
    void load_script(dbus::Message& call) {
        std::string path = call.read_string(), name = call.read_string();
        if (play_ == Play::refuse_load) {
            check(sd_bus_reply_method_return(call.get(), "i", -1));
            return;
        }
        const int id = static_cast<int>(loaded_.size());
        Script script{name, path, id, !objects_.count(id) && play_ != Play::no_object};
        if (play_ == Play::no_object) play_ = Play::answer;
        loaded_.push_back(script);
        if (script.has_object) {
            std::string object = play_ == Play::plasma5 ? "/" + std::to_string(id)
                                                        : "/Scripting/Script" + std::to_string(id);
            objects_[id] = std::make_unique<dbus::ExportedObject>(peer_.bus(), object, [this, path](dbus::Message& run) {
                run_script(run, path);
            });
        }
        check(sd_bus_reply_method_return(call.get(), "i", id));
    }

    void run_script(dbus::Message& run, const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A frozen KWin never answers this call; what else comes waits until it thaws.
        if (play_ == Play::freeze || play_ == Play::vanish_on_run) {
            frozen_ = play_ == Play::freeze;
            if (play_ == Play::vanish_on_run) peer_.leave();
            return;
        }
        if (std::find(started_.begin(), started_.end(), path) != started_.end()) {
            dbus::reply_empty(run);  // running already
            return;
        }
        started_.push_back(path);
        to_run_ = ToRun{path, dbus::Message(sd_bus_message_ref(run.get()))};
    }

    static void check(int result) { dbus::check(result, "the stand-in's reply"); }

    // Plays the script KWin has just been asked to run; run() is answered once the script has
    // asked for its task (or would have), as KWin answers once it has run the script.
    void play_script(ToRun& run) {
        Seen seen;
        seen.path = run.path;
        struct stat status {};
        if (lstat(run.path.c_str(), &status) == 0) {
            seen.mode = status.st_mode & 07777;
            seen.owner = status.st_uid;
            seen.regular = S_ISREG(status.st_mode);
        }
        std::ifstream file(run.path);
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
        const dbus::Bus& bus = peer_.bus();
        if (play == Play::release_other)
            dbus::check(sd_bus_release_name(bus.get(), kOtherName), "releasing another name");
        if (play == Play::silent || play == Play::vanish || service.empty() || token.empty()) {
            // Leaving unanswered: run() is then answered by the bus daemon.
            if (play == Play::vanish) peer_.leave();
            else dbus::reply_empty(run.call);
            record(seen);
            return;
        }
        dbus::Target velvane{service, kAnswerPath, kAnswerInterface};
        if (play == Play::spoof_alone) {
            dbus::reply_empty(run.call);
            // The other program does not wait for KWin, nor KWin for it.
            spoofers_.emplace_back([this, seen, velvane, token]() mutable {
                seen.spoof_refusal = spoof(velvane, token);
                record(seen);
            });
            return;
        }
        auto ask = bus.method_call(velvane, "Task");
        ask.append("s", token.c_str());
        Pending task(bus, ask);
        dbus::reply_empty(run.call);
        if (play == Play::spoof) seen.spoof_refusal = spoof(velvane, token);
        seen.task = task.answer(bus);
        auto result = play == Play::fail
                          ? nlohmann::json{{"error", "TypeError: w.setMaximize is not a function"}}
                          : result_for(nlohmann::json::parse(seen.task));
        // Recorded first: once velvane has the answer, the test may look.
        record(seen);
        auto answer = bus.method_call(velvane, "Answer");
        answer.append("ss", token.c_str(), result.dump().c_str());
        bus.call(answer, soon());
    }

    // A call sent without waiting, as a KWin script's callDBus sends it.
    class Pending {
    public:
        Pending(const dbus::Bus& bus, dbus::Message& call) {
            dbus::check(sd_bus_call_async(bus.get(), &slot_, call.get(), &Pending::on_reply, this, 5000000),
                        "the stand-in's call");
        }
        ~Pending() { sd_bus_slot_unref(slot_); }
        // The string it was answered with; throws when it was refused.
        std::string answer(const dbus::Bus& bus) {
            if (!bus.serve_until([this] { return done_; }, soon()))
                throw std::runtime_error("velvane never answered the script");
            if (!error_.empty()) throw std::runtime_error(error_);
            return text_;
        }

    private:
        static int on_reply(sd_bus_message* reply, void* self, sd_bus_error*) noexcept {
            auto* pending = static_cast<Pending*>(self);
            const char* text = nullptr;
            if (const sd_bus_error* error = sd_bus_message_get_error(reply))
                pending->error_ = error->name;
            else if (sd_bus_message_read(reply, "s", &text) >= 0)
                pending->text_ = text;
            pending->done_ = true;
            return 0;
        }
        sd_bus_slot* slot_ = nullptr;
        bool done_ = false;
        std::string text_, error_;
    };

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
    std::vector<Script> loaded_;
    std::map<int, std::unique_ptr<dbus::ExportedObject>> objects_;
    std::vector<std::string> started_;
    std::vector<Seen> seen_;
    std::optional<ToRun> to_run_;
    std::optional<dbus::Message> frozen_load_;
    std::atomic<bool> frozen_{false};
    std::vector<std::thread> spoofers_;  // started on the serving thread, joined once it ended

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
        if (member != "getWindowInfo" || info_play_ == Info::absent)
            return ::velvane::testing_support::no_such_method(call);
        ++info_calls_;
        if (info_play_ == Info::silent) return;
        if (info_play_ == Info::vanish) return peer_.leave();
        const std::string id = call.read_string();
        sd_bus_message* created = nullptr;
        check(sd_bus_message_new_method_return(call.get(), &created));
        dbus::Message reply(created);
        check(sd_bus_message_open_container(reply.get(), 'a', "{sv}"));
        bool plasma5;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            plasma5 = play_ == Play::plasma5;
        }
        if (id == window_a()["id"] || id == kDockId)
            append_alpha_info(reply, id == kDockId ? 2 : 0, plasma5);
        check(sd_bus_message_close_container(reply.get()));
        check(sd_bus_send(nullptr, reply.get(), nullptr));
    }

    // KWin 6's fields for alpha: the frame in floating point, the kind as NET::WindowType, and
    // values velvane does not read (a string list among them).
    static void append_alpha_info(dbus::Message& reply, int type, bool plasma5) {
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
        if (!plasma5) entry("pid", "i", 101);  // KWin 5.27's map has no pid
        entry("type", "i", type);
        entry("uuid", "s", window_a()["id"].get<std::string>().c_str());
        entry("width", "d", 300.0);
        entry("x", "d", 10.0);
        entry("y", "d", 20.0);
    }

    std::atomic<Info> info_play_{Info::answer};
    std::atomic<int> info_calls_{0};
    // Last, so that it is served once everything its handlers use is made, and gone first.
    ServedPeer peer_;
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
    std::string path() const { return folder_.path().string(); }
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
    TemporaryFolder folder_{"kwin-runtime"};
    std::optional<std::string> saved_;
};

}  // namespace velvane::kwin::testing
