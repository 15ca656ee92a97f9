// WindowKWin queries: the title, pid, frame, states and class from KWin's getWindowInfo in one
// D-Bus call, the size limits and the focus (which KWin tells only scripts) in one script round;
// each also tells whether the window still exists.
#include "core/exceptions.hpp"
#include "core/geometry.hpp"
#include "kwin/window.hpp"
#include "kwin/window_info.hpp"

namespace velvane::kwin {

// Answers each query with a fresh round over the shared channel, keeping nothing but the window's
// id between calls, so two getters called in turn may see different states of the window. Most go
// through act, which adds the id, throws for a window that is gone and otherwise returns the whole
// description, from which the getter picks its fields.
WindowKWin::WindowKWin(std::shared_ptr<Channel> channel, std::string id)
    : channel_(std::move(channel)), id_(std::move(id)) {}

nlohmann::json WindowKWin::round(nlohmann::json task) const {
    task["id"] = id_;
    auto answer = channel_->run(task);
    if (answer.value("gone", false))
        throw core::exceptions::WindowDoesNotValidException("Window does not valid");
    return answer;
}

Description WindowKWin::act(nlohmann::json task) const {
    return describe(round(std::move(task))["window"]);
}

std::optional<Description> WindowKWin::look_up() const {
    return describe_info(id_, window_info(channel_->bus(), id_));
}

Description WindowKWin::info() const {
    auto described = look_up();
    if (!described) throw core::exceptions::WindowDoesNotValidException("Window does not valid");
    return *described;
}

WindowState WindowKWin::state() const {
    auto map = window_info(channel_->bus(), id_);
    if (!describe_info(id_, map))
        throw core::exceptions::WindowDoesNotValidException("Window does not valid");
    return describe_state(map);
}

std::unique_ptr<bool> WindowKWin::is_valid() const {
    return std::make_unique<bool>(look_up().has_value());
}

std::unique_ptr<std::string> WindowKWin::get_title() const {
    return std::make_unique<std::string>(info().title);
}

// NOTE: KWin 5.27's getWindowInfo has no pid; its script round tells it.
std::unique_ptr<int> WindowKWin::get_process_id() const {
    auto d = info();
    return std::make_unique<int>(d.pid_told ? d.pid : act({{"op", "describe"}}).pid);
}

std::unique_ptr<core::Size> WindowKWin::get_size() const {
    auto d = info();
    return std::make_unique<core::Size>(d.width, d.height);
}

std::unique_ptr<core::QuadPoints> WindowKWin::get_points() {
    auto d = info();
    const int right = d.x + d.width, bottom = d.y + d.height;
    return std::make_unique<core::QuadPoints>(core::Point(d.x, d.y), core::Point(right, d.y),
                                              core::Point(right, bottom),
                                              core::Point(d.x, bottom));
}

std::unique_ptr<core::Size> WindowKWin::get_min_size() {
    auto d = act({{"op", "describe"}});
    return std::make_unique<core::Size>(d.min_width, d.min_height);
}

std::unique_ptr<core::Size> WindowKWin::get_max_size() {
    auto d = act({{"op", "describe"}});
    return std::make_unique<core::Size>(d.max_width, d.max_height);
}

bool WindowKWin::is_minimized() const { return state().minimized; }

bool WindowKWin::is_maximized() const { return state().maximized; }

bool WindowKWin::is_always_on_top() const { return state().keep_above; }

std::string WindowKWin::get_class_name() const { return state().class_name; }

// NOTE: getWindowInfo has no focus in its map; only a script reads KWin's active window.
bool WindowKWin::is_active() const { return act({{"op", "describe"}}).active; }

}  // namespace velvane::kwin
