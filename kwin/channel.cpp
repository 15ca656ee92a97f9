// A round of velvane's KWin script: load, run, hand out the task, take the answer, unload.
#include "kwin/channel.hpp"

#include <new>
#include <stdexcept>
#include <vector>

#include "kwin/channel_debug.hpp"
#include "kwin/dialect.hpp"
#include "kwin/script.hpp"

namespace velvane::kwin {
namespace {

using dbus::Clock;

// KWin's scripting object at `kwin`, a unique name (or the well-known one).
dbus::Target scripting(const std::string& kwin) {
    return {kwin, "/Scripting", "org.kde.kwin.Scripting"};
}
// Unloading gets a deadline of its own, also after the round's has passed.
constexpr auto kUnloadTimeout = std::chrono::milliseconds(1000);
// Loads of the script before a round gives up, each kept loaded until the round ends (so the
// next one gets a higher id); the first kLooks are not run when KWin listed their id's object
// before the load.
constexpr int kLoadAttempts = 10;
constexpr int kLooks = 6;

bool is_missing_object(const dbus::CallError& error) {
    return error.name() == "org.freedesktop.DBus.Error.UnknownObject" ||
           error.name() == "org.freedesktop.DBus.Error.UnknownMethod" ||
           error.name() == "org.freedesktop.DBus.Error.UnknownInterface";
}

bool is_absent(const dbus::CallError& error) {
    return error.name() == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           error.name() == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

[[noreturn]] void throw_kwin_absent() {
    throw std::runtime_error(
        "KWin is not running on this session bus (nobody owns org.kde.KWin); velvane reaches "
        "KDE Plasma's windows through KWin's scripting");
}

[[noreturn]] void throw_kwin_left() {
    throw std::runtime_error("KWin left the session bus during velvane's call");
}

std::uint64_t microseconds_until(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<std::uint64_t>(left.count()) : 1;
}

// The script's answer: a JSON object, or the error the script caught.
nlohmann::json read_answer(const std::string& text) {
    auto answer = nlohmann::json::parse(text, nullptr, false);
    if (answer.is_discarded() || !answer.is_object())
        throw std::runtime_error("velvane's KWin script answered something that is not a JSON object");
    auto error = answer.find("error");
    if (error != answer.end())
        throw std::runtime_error("velvane's KWin script failed: " +
                                 (error->is_string() ? error->get<std::string>() : error->dump()));
    return answer;
}

// KWin's own list of its scripts' objects (the introspection of /Scripting, or of / in Plasma
// 5), asked for without waiting so that KWin answers it just before the load sent next, and
// read once that load's reply is in.
class ScriptObjects {
public:
    ScriptObjects(const dbus::Bus& bus, const std::string& kwin, Dialect dialect,
                  Clock::time_point deadline)
        : bus_(bus), dialect_(dialect) {
        auto call = bus.method_call(
            {kwin, script_objects_parent(dialect), "org.freedesktop.DBus.Introspectable"},
            "Introspect");
        dbus::check(sd_bus_call_async(bus.get(), &slot_, call.get(), &ScriptObjects::on_reply, this,
                                      microseconds_until(deadline)),
                    "asking KWin for its scripts");
    }
    ~ScriptObjects() { sd_bus_slot_unref(slot_); }
    ScriptObjects(const ScriptObjects&) = delete;
    ScriptObjects& operator=(const ScriptObjects&) = delete;

    // Whether KWin had an object for script `id` before the load.
    bool had(int id, Clock::time_point deadline) {
        if (!bus_.serve_until([this] { return answered_; }, deadline))
            throw dbus::TimeoutError("KWin did not list its scripts");
        if (out_of_memory_) throw std::bad_alloc();
        if (!failure_.empty())
            throw std::runtime_error("KWin did not list its scripts: " + failure_);
        return lists_script_object(dialect_, listing_, id);
    }

private:
    static int on_reply(sd_bus_message* reply, void* self, sd_bus_error*) noexcept {
        auto* objects = static_cast<ScriptObjects*>(self);
        objects->answered_ = true;
        try {
            const char* text = nullptr;
            if (const sd_bus_error* error = sd_bus_message_get_error(reply))
                objects->failure_ = error->name ? error->name : "an error";
            else if (sd_bus_message_read(reply, "s", &text) < 0 || !text)
                objects->failure_ = "an answer that is not a string";
            else
                objects->listing_ = text;
        } catch (...) {
            objects->out_of_memory_ = true;  // told in had(): nothing may be thrown here
        }
        return 0;
    }

    const dbus::Bus& bus_;
    Dialect dialect_;
    sd_bus_slot* slot_ = nullptr;
    bool answered_ = false;
    bool out_of_memory_ = false;
    std::string listing_;
    std::string failure_;
};

// The dialect the KWin at `kwin` speaks, from its own version (supportInformation); nullopt
// when it does not say.
std::optional<Dialect> ask_dialect(const dbus::Bus& bus, const std::string& kwin,
                                   Clock::time_point deadline) {
    try {
        auto call = bus.method_call({kwin, "/KWin", "org.kde.KWin"}, "supportInformation");
        return dialect_of(bus.call(call, deadline).read_string());
    } catch (const dbus::CallError& error) {
        if (is_absent(error)) throw_kwin_absent();
        return std::nullopt;
    }
}

}  // namespace

// What one call has handed out and received; answers count only from `kwin` with `token`,
// and the task goes out once, whichever of the round's loads asks for it.
struct Channel::Round {
    std::string token;
    std::string task;
    std::string kwin;
    bool handed = false;
    bool lost = false;
    std::optional<std::string> answer;
};

// The round's scripts, each armed for unloading by its name before its load is sent, and
// unloaded with the object. NOTE: a KWin too busy to answer in time (or stopped) still gets
// the unloading: the bus queues it behind the load, and KWin acts on both once it serves its
// connection again.
class Channel::Loads {
public:
    Loads(const dbus::Bus& bus, std::string kwin) : bus_(bus), kwin_(std::move(kwin)) {}
    ~Loads() {
        const auto deadline = Clock::now() + kUnloadTimeout;
        for (const auto& name : names_) {
            try {
                auto call = bus_.method_call(scripting(kwin_), "unloadScript");
                call.append("s", name.c_str());
                bus_.call(call, deadline);
            } catch (...) {
                // Gone (nothing is loaded any more) or late (see above): nothing more to do.
            }
        }
    }
    Loads(const Loads&) = delete;
    Loads& operator=(const Loads&) = delete;

    // A new name to load a script under, unloaded with the object whatever the load does.
    const std::string& arm(const std::string& token) {
        names_.push_back("velvane-" + token + "-" + std::to_string(names_.size()));
        return names_.back();
    }

private:
    const dbus::Bus& bus_;
    std::string kwin_;
    std::vector<std::string> names_;
};

Channel::Channel(dbus::Bus bus, std::chrono::milliseconds timeout)
    : bus_(std::move(bus)), timeout_(timeout), debug_(debugging_rounds()) {
    object_ = std::make_unique<dbus::ExportedObject>(
        bus_, kAnswerPath, [this](dbus::Message& call) { serve(call); });
}

Channel::~Channel() { sd_bus_slot_unref(owner_watch_); }

void Channel::watch(const std::string& kwin) {
    if (kwin == watched_) return;
    owner_watch_ = sd_bus_slot_unref(owner_watch_);
    watched_.clear();
    // The unique name comes from the bus daemon (":1.42"): nothing in it ends the quotes.
    const std::string match =
        "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
        "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
        std::string(kKWinName) + "',arg1='" + kwin + "'";
    // Asked for without waiting: the bus daemon takes it before the round's first call.
    dbus::check(sd_bus_add_match_async(bus_.get(), &owner_watch_, match.c_str(),
                                       &Channel::on_owner_changed, nullptr, this),
                "watching KWin's presence on the bus");
    watched_ = kwin;
}

int Channel::on_owner_changed(sd_bus_message* signal, void* self, sd_bus_error*) noexcept {
    const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
    if (sd_bus_message_read(signal, "sss", &name, &old_owner, &new_owner) < 0) return 0;
    auto* round = static_cast<Channel*>(self)->round_;
    if (round && round->kwin == old_owner) round->lost = true;
    return 0;
}

void Channel::serve(dbus::Message& call) {
    const char* member = sd_bus_message_get_member(call.get());
    std::string token = call.read_string();
    // Anyone on the bus may call; only KWin running this call's script is answered.
    if (!round_ || call.sender() != round_->kwin || token != round_->token)
        throw std::runtime_error("no such velvane call");
    if (member && std::string(member) == "Task") {
        // KWin may run more than one of the round's loads (its own start() runs every
        // loaded script): one of them carries the task out.
        if (round_->handed) throw std::runtime_error("velvane's call has its script already");
        round_->handed = true;
        dbus::reply_string(call, round_->task);
    } else if (member && std::string(member) == "Answer") {
        round_->answer = call.read_string();
        dbus::reply_empty(call);
    } else {
        throw std::runtime_error("velvane's object has no such method");
    }
}

nlohmann::json Channel::run(const nlohmann::json& task) {
    if (!debug_) return run_bounded(task);
    try {
        auto answer = run_bounded(task);
        debug_round(dialect_, task.dump(), "answer " + answer.dump());
        return answer;
    } catch (const std::exception& error) {
        debug_round(dialect_, task.dump(), std::string("failed: ") + error.what());
        throw;
    }
}

nlohmann::json Channel::run_bounded(const nlohmann::json& task) {
    const auto deadline = Clock::now() + timeout_;
    try {
        return round_trip(task, deadline);
    } catch (const dbus::TimeoutError& error) {
        // NOTE: the bus daemon answers a call whose peer disconnected with NoReply at once,
        // which the bus reports as a timeout: one that comes early is KWin leaving.
        if (Clock::now() < deadline) throw_kwin_left();
        throw dbus::TimeoutError("KWin did not answer velvane within " +
                                 std::to_string(timeout_.count()) + " ms: " + error.what());
    }
}

// Every call of the round goes to the one KWin found at its start, by its unique name.
nlohmann::json Channel::round_trip(const nlohmann::json& task, Clock::time_point deadline) {
    Round round;
    round.token = new_token();
    round.task = task.dump();
    round.kwin = bus_.owner_of(kKWinName, deadline);
    if (round.kwin.empty()) throw_kwin_absent();
    watch(round.kwin);
    const Dialect dialect = this->dialect(round.kwin, deadline);
    ScriptFile file(round.token, script_source(bus_.unique_name(), round.token, dialect));
    struct Current {
        Channel& channel;
        ~Current() { channel.round_ = nullptr; }
    } current{*this};
    round_ = &round;

    Loads loads(bus_, round.kwin);
    load_and_start(round.kwin, dialect, file.path(), round.token, loads, deadline);
    if (!bus_.serve_until([&] { return round.answer || round.lost; }, deadline))
        throw dbus::TimeoutError("its script never answered");
    if (!round.answer) throw_kwin_left();
    return read_answer(*round.answer);
}

// NOTE: KWin answers run() only once the script has run, and velvane's script asks for its
// task first thing: a run() answered before the task was asked for ran another script's object
// (or this one, started already by another program that took its number), so another load is
// tried, each kept loaded until the round ends. The task goes to whichever asks first.
void Channel::load_and_start(const std::string& kwin, Dialect dialect, const std::string& path,
                             const std::string& token, Loads& loads, Clock::time_point deadline) {
    bool ran = false;
    for (int attempt = 0; attempt < kLoadAttempts; ++attempt) {
        const Load load = this->load(kwin, dialect, path, loads.arm(token), deadline);
        // Where other programs load and unload as fast as velvane looks, KWin's list may show
        // an object that is gone by the load; after a few such loads the run() tells alone.
        if (load.listed_before && attempt < kLooks) continue;
        if (!start(kwin, script_object(dialect, load.id), deadline)) continue;
        ran = true;
        bus_.serve_until([this] { return round_->handed || round_->lost; }, Clock::now());
        if (round_->handed || round_->lost) return;
    }
    if (ran) return;
    throw std::runtime_error(
        "KWin gave none of velvane's " + std::to_string(kLoadAttempts) +
        " loads of its script an object (KWin numbers scripts by how many are loaded, and "
        "other programs load and unload theirs)");
}

Channel::Load Channel::load(const std::string& kwin, Dialect dialect, const std::string& path,
                           const std::string& name, Clock::time_point deadline) const {
    ScriptObjects before(bus_, kwin, dialect, deadline);
    auto call = bus_.method_call(scripting(kwin), "loadScript");
    call.append("ss", path.c_str(), name.c_str());
    std::int32_t id = -1;
    try {
        bus_.call(call, deadline).read("i", &id);
    } catch (const dbus::CallError& error) {
        if (is_absent(error)) throw_kwin_absent();
        // NOTE: KWin takes org.kde.KWin a moment before it offers /Scripting when it starts.
        if (is_missing_object(error))
            throw std::runtime_error("KWin offers no scripting on the session bus (" + error.name() +
                                     " at /Scripting; a KWin that is starting has none yet)");
        throw;
    }
    if (id < 0)
        throw std::runtime_error("KWin refused to load velvane's script (loadScript answered " +
                                 std::to_string(id) + ")");
    return {id, before.had(id, deadline)};
}

// NOTE: KWin lacks the script's object only when another program's load or unload came
// between velvane's look and its load.
bool Channel::start(const std::string& kwin, const std::string& object,
                    Clock::time_point deadline) const {
    auto call = bus_.method_call({kwin, object, "org.kde.kwin.Script"}, "run");
    try {
        bus_.call(call, deadline);
        return true;
    } catch (const dbus::CallError& error) {
        if (!is_missing_object(error)) throw;
        return false;
    }
}

// Asked once: a finder talks to one kind of KWin, the one its wrapper restarts included. A
// KWin that does not say its version is taken for Plasma 6's, and asked again next round.
Dialect Channel::dialect(const std::string& kwin, Clock::time_point deadline) {
    if (!dialect_) dialect_ = ask_dialect(bus_, kwin, deadline);
    return dialect_.value_or(Dialect::plasma6);
}

}  // namespace velvane::kwin
