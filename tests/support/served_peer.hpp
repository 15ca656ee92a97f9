// A stand-in peer on a private bus, the one every fake D-Bus desktop is written with: its own
// connection, owning the names it is given and serving the given objects' methods on a thread
// of its own until it leaves the bus.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dbus/bus.hpp"
#include "tests/processes.hpp"

namespace velvane::testing_support {

using Handler = dbus::ExportedObject::Handler;
// Handlers by method name.
using Methods = std::map<std::string, Handler>;

// Answers as a peer does that has no such method.
inline void no_such_method(dbus::Message& call) {
    dbus::check(sd_bus_reply_method_errorf(call.get(), SD_BUS_ERROR_UNKNOWN_METHOD, "No such method '%s'",
                                           sd_bus_message_get_member(call.get())),
                "answering");
}

// One object's handler made of a handler per method; any other method goes to `otherwise`.
inline Handler by_member(Methods methods, Handler otherwise = no_such_method) {
    return [methods = std::move(methods), otherwise = std::move(otherwise)](dbus::Message& call) {
        auto found = methods.find(sd_bus_message_get_member(call.get()));
        (found != methods.end() ? found->second : otherwise)(call);
    };
}

class ServedPeer {
public:
    // An object the peer exports: every call to `path` goes to `handler`, on the serving thread.
    struct Object {
        std::string path;
        Handler handler;
    };
    // Work for the serving thread outside any handler (where it may call out and wait, which a
    // handler may not): `due`, asked after every call served, says there is some; `run` does it.
    struct Chores {
        std::function<bool()> due;
        std::function<void()> run;
    };

    ServedPeer(const std::string& address, const std::vector<std::string>& names, std::vector<Object> objects,
               Chores chores = {})
        : bus_(dbus::Bus::at(address, dbus::Clock::now() + kDeadline)), name_(bus_->unique_name()),
          chores_(std::move(chores)) {
        for (const auto& name : names) dbus::check(sd_bus_request_name(bus_->get(), name.c_str(), 0), ("owning " + name).c_str());
        for (auto& object : objects)
            objects_.push_back(std::make_unique<dbus::ExportedObject>(*bus_, object.path, std::move(object.handler)));
        thread_ = std::thread([this] { serve(); });
    }
    ~ServedPeer() { leave(); }
    ServedPeer(const ServedPeer&) = delete;
    ServedPeer& operator=(const ServedPeer&) = delete;

    // Its unique name on the bus, kept after it left.
    const std::string& name() const noexcept { return name_; }
    // The connection, for the handlers and chores alone: they run on the serving thread.
    const dbus::Bus& bus() const { return *bus_; }
    // Leaves the bus, answering nothing more: from a handler once the handler has returned (a
    // call it held unanswered is then answered by the daemon), from anywhere else before
    // leave() returns.
    void leave() {
        leave_ = true;
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }
    // Once it has left the bus, or is leaving it: true by the time a peer hears of it.
    bool gone() const noexcept { return gone_; }

private:
    // Served in short slices, so that leave() is seen soon; a bus lost (its daemon stopped)
    // ends the serving as a leave does.
    void serve() {
        try {
            while (!leave_) {
                bus_->serve_until([this] { return leave_ || (chores_.due && chores_.due()); },
                                  dbus::Clock::now() + std::chrono::milliseconds(20));
                if (!leave_ && chores_.due && chores_.due()) chores_.run();
            }
        } catch (const std::runtime_error&) {
        }
        gone_ = true;
        objects_.clear();
        bus_.reset();
    }

    std::optional<dbus::Bus> bus_;
    std::string name_;
    Chores chores_;
    std::vector<std::unique_ptr<dbus::ExportedObject>> objects_;
    std::atomic<bool> leave_{false}, gone_{false};
    std::thread thread_;
};

}  // namespace velvane::testing_support
