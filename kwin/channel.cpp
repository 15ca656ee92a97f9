// A round of velvane's KWin script: load, run, hand out the task, take the answer, unload.
#include "kwin/channel.hpp"

#include <stdexcept>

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

bool is_missing_object(const dbus::CallError& error) {
    return error.name() == "org.freedesktop.DBus.Error.UnknownObject" ||
           error.name() == "org.freedesktop.DBus.Error.UnknownMethod" ||
           error.name() == "org.freedesktop.DBus.Error.UnknownInterface";
}

[[noreturn]] void throw_kwin_absent() {
    throw std::runtime_error(
        "KWin is not running on this session bus (nobody owns org.kde.KWin); velvane reaches "
        "KDE Plasma's windows through KWin's scripting");
}

[[noreturn]] void throw_kwin_left() {
    throw std::runtime_error("KWin left the session bus during velvane's call");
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

}  // namespace

// What one call has handed out and received; answers count only from `kwin` with `token`.
struct Channel::Round {
    std::string token;
    std::string task;
    std::string kwin;
    bool lost = false;
    std::optional<std::string> answer;
};

// A script loaded in KWin under its name, unloaded with the object. NOTE: a KWin too busy to
// answer in time still gets the unloading: the bus queues it, and KWin acts on it once it
// serves its connection again.
class Channel::Loaded {
public:
    Loaded(Channel& channel, std::string kwin, std::string name)
        : channel_(channel), kwin_(std::move(kwin)), name_(std::move(name)) {}
    ~Loaded() {
        try {
            auto call = channel_.bus_.method_call(scripting(kwin_), "unloadScript");
            call.append("s", name_.c_str());
            channel_.bus_.call(call, Clock::now() + kUnloadTimeout);
        } catch (...) {
            // Gone (nothing is loaded any more) or late (see above): nothing more to do.
        }
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

private:
    Channel& channel_;
    std::string kwin_;
    std::string name_;
};

Channel::Channel(dbus::Bus bus, std::chrono::milliseconds timeout)
    : bus_(std::move(bus)), timeout_(timeout) {
    object_ = std::make_unique<dbus::ExportedObject>(
        bus_, kAnswerPath, [this](dbus::Message& call) { serve(call); });
    // Asked for without waiting: the bus daemon takes it before the round's first call.
    dbus::check(sd_bus_match_signal_async(bus_.get(), &owner_watch_, "org.freedesktop.DBus",
                                          "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                          "NameOwnerChanged", &Channel::on_owner_changed,
                                          nullptr, this),
                "watching KWin's presence on the bus");
}

Channel::~Channel() { sd_bus_slot_unref(owner_watch_); }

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
        dbus::reply_string(call, round_->task);
    } else if (member && std::string(member) == "Answer") {
        round_->answer = call.read_string();
        dbus::reply_empty(call);
    } else {
        throw std::runtime_error("velvane's object has no such method");
    }
}

nlohmann::json Channel::run(const nlohmann::json& task) {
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
    ScriptFile file(round.token, script_source(bus_.unique_name(), round.token));
    struct Current {
        Channel& channel;
        ~Current() { channel.round_ = nullptr; }
    } current{*this};
    round_ = &round;

    const std::string name = "velvane-" + round.token;
    // Armed before the load: a KWin that took the load but answered too late still unloads it.
    Loaded loaded(*this, round.kwin, name);
    const int id = load(round.kwin, file.path(), name, deadline);
    start(round.kwin, id, deadline);
    if (!bus_.serve_until([&] { return round.answer || round.lost; }, deadline))
        throw dbus::TimeoutError("its script never answered");
    if (!round.answer) throw_kwin_left();
    return read_answer(*round.answer);
}

int Channel::load(const std::string& kwin, const std::string& path, const std::string& name,
                  Clock::time_point deadline) const {
    auto call = bus_.method_call(scripting(kwin), "loadScript");
    call.append("ss", path.c_str(), name.c_str());
    std::int32_t id = -1;
    try {
        bus_.call(call, deadline).read("i", &id);
    } catch (const dbus::CallError& error) {
        if (error.name() == "org.freedesktop.DBus.Error.ServiceUnknown" ||
            error.name() == "org.freedesktop.DBus.Error.NameHasNoOwner")
            throw_kwin_absent();
        throw;
    }
    if (id < 0)
        throw std::runtime_error("KWin refused to load velvane's script (loadScript answered " +
                                 std::to_string(id) + ")");
    return id;
}

void Channel::start(const std::string& kwin, int id, Clock::time_point deadline) const {
    const std::string path = "/Scripting/Script" + std::to_string(id);
    auto call = bus_.method_call({kwin, path, "org.kde.kwin.Script"}, "run");
    try {
        bus_.call(call, deadline);
    } catch (const dbus::CallError& error) {
        if (!is_missing_object(error)) throw;
        throw std::runtime_error("this KWin runs scripts as KDE Plasma 5's does (it has no " +
                                 path + "); velvane serves KDE Plasma 6's KWin");
    }
}

}  // namespace velvane::kwin
