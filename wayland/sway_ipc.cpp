// sway's IPC client: requests over SwaySocket, JSON through nlohmann-json.
#include "wayland/sway_ipc.hpp"

#include <cstdlib>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/exceptions.hpp"

namespace velvane::wayland {
namespace {

using nlohmann::json;

std::string on(std::int64_t con_id, const std::string& command) {
    return "[con_id=" + std::to_string(con_id) + "] " + command;
}

// What sway answers when a command's criteria match no container.
constexpr const char* kNoMatch = "No matching node";

// sway answers a command with one result per command it ran.
void check_results(const json& results, const std::string& command, std::int64_t con_id) {
    if (!results.is_array() || results.empty()) {
        throw std::runtime_error("sway's reply to '" + command + "' is not a list of results");
    }
    for (const json& result : results) {
        auto success = result.is_object() ? result.find("success") : result.end();
        if (!result.is_object() || success == result.end() || !success->is_boolean()) {
            throw std::runtime_error("sway's reply to '" + command + "' has a result without success");
        }
        if (success->get<bool>()) continue;
        auto error = result.find("error");
        std::string why = error != result.end() && error->is_string() ? error->get<std::string>()
                                                                     : "no reason given";
        if (why.rfind(kNoMatch, 0) == 0)
            throw core::exceptions::WindowDoesNotValidException(
                "sway no longer has the window (container " + std::to_string(con_id) + ")");
        throw std::runtime_error("sway refused '" + command + "': " + why);
    }
}

}  // namespace

json parse_reply(const std::string& payload) {
    try {
        return json::parse(payload);
    } catch (const json::exception& error) {
        // NOTE: nlohmann-json refuses a number beyond a double (1e400) with out_of_range,
        // not parse_error.
        throw std::runtime_error(std::string("sway's IPC sent malformed JSON: ") + error.what());
    }
}

SwayIpc::SwayIpc(std::string socket_path, std::chrono::milliseconds timeout,
                 const CallClock* clock)
    : path_(std::move(socket_path)), timeout_(timeout), clock_(clock) {}

SwayIpc::~SwayIpc() = default;

std::optional<std::string> SwayIpc::socket_from_environment() {
    const char* path = std::getenv("SWAYSOCK");
    if (path == nullptr || *path == '\0') return std::nullopt;
    return std::string(path);
}

SwaySocket& SwayIpc::socket() {
    if (!socket_ || !socket_->is_open()) {
        socket_.reset();
        socket_ = std::make_unique<SwaySocket>(
            path_, timeout_, clock_ ? std::optional(clock_->deadline()) : std::nullopt);
    }
    return *socket_;
}

int SwayIpc::peer_process() { return socket().peer_process(); }

json SwayIpc::request(SwayMessage type, const std::string& payload) {
    return parse_reply(
        socket().exchange(type, payload, clock_ ? std::optional(clock_->deadline()) : std::nullopt)
            .payload);
}

// An answer without a readable version is still sway's answer: the version is only told.
std::string SwayIpc::check() {
    json answer = request(SwayMessage::get_version, "");
    auto version = answer.is_object() ? answer.find("human_readable") : answer.end();
    if (answer.is_object() && version != answer.end() && version->is_string())
        return version->get<std::string>();
    return "";
}

std::vector<SwayView> SwayIpc::views() {
    return views_in_focus_order(request(SwayMessage::get_tree, ""));
}

std::optional<SwayView> SwayIpc::view(std::int64_t con_id) {
    for (SwayView& view : views()) {
        if (view.con_id == con_id) return std::move(view);
    }
    return std::nullopt;
}

void SwayIpc::command(std::int64_t con_id, const std::string& command) {
    std::string text = on(con_id, command);
    check_results(request(SwayMessage::run_command, text), text, con_id);
}

namespace {

std::string position(int x, int y) {
    return "move absolute position " + std::to_string(x) + " px " + std::to_string(y) + " px";
}

std::string size(int width, int height) {
    return "resize set width " + std::to_string(width) + " px height " + std::to_string(height) +
           " px";
}

// NOTE: sway places only floating views, so a tiled view is made floating in the same
// message, at the size its frame had: sway adopts any new size a floating client commits, so
// the client's late answer to a change of size can undo a resize sent after it.
std::string floating_first(const SwayView& view, const std::string& commands) {
    if (view.floating) return commands;
    return "floating enable, " + size(view.frame.width, view.frame.height) + ", " + commands;
}

}  // namespace

// NOTE: sway's "move absolute position" places the container's outer corner, the title
// bar's, in layout coordinates: the frame's top-left.
void SwayIpc::move_frame(const SwayView& view, int x, int y) {
    command(view.con_id, floating_first(view, position(x, y)));
}

// NOTE: sway's "resize set" on a floating container sizes the container, title bar and
// borders included, and keeps its centre: the corner is put back in the same message.
void SwayIpc::resize_frame(const SwayView& view, int width, int height) {
    command(view.con_id, floating_first(view, size(width, height) + ", " +
                                                  position(view.frame.x, view.frame.y)));
}

void SwayIpc::focus(std::int64_t con_id) { command(con_id, "focus"); }

void SwayIpc::kill(std::int64_t con_id) { command(con_id, "kill"); }

}  // namespace velvane::wayland
