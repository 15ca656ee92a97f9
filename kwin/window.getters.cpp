// WindowKWin queries: each one script round that also tells whether the window still exists.
#include "core/exceptions.hpp"
#include "core/geometry.hpp"
#include "core/screenshot.hpp"
#include "kwin/capture.hpp"
#include "kwin/window.hpp"

namespace velvane::kwin {

// Answers each query with a fresh round over the shared channel, keeping nothing but the window's
// id between calls, so two getters called in turn may see different states of the window. Most go
// through act, which adds the id, throws for a window that is gone and otherwise returns the whole
// description, from which the getter picks its fields.
WindowKWin::WindowKWin(std::shared_ptr<Channel> channel, std::string id)
    : channel_(std::move(channel)), id_(std::move(id)) {}

Description WindowKWin::act(nlohmann::json task) const {
    task["id"] = id_;
    auto answer = channel_->run(task);
    if (answer.value("gone", false))
        throw core::exceptions::WindowDoesNotValidException("Window does not valid");
    return describe(answer["window"]);
}

std::unique_ptr<bool> WindowKWin::is_valid() const {
    // Goes to the channel directly because act would throw for a missing window, which is an
    // ordinary false here.
    auto answer = channel_->run({{"op", "describe"}, {"id", id_}});
    return std::make_unique<bool>(!answer.value("gone", false));
}

std::unique_ptr<std::string> WindowKWin::get_title() const {
    return std::make_unique<std::string>(act({{"op", "describe"}}).title);
}

std::unique_ptr<int> WindowKWin::get_process_id() const {
    return std::make_unique<int>(act({{"op", "describe"}}).pid);
}

std::unique_ptr<core::Size> WindowKWin::get_size() const {
    auto d = act({{"op", "describe"}});
    return std::make_unique<core::Size>(d.width, d.height);
}

std::unique_ptr<core::QuadPoints> WindowKWin::get_points() {
    auto d = act({{"op", "describe"}});
    // The far edges are exclusive: x 10 and width 300 give right 310, one past the last column.
    // The corners run clockwise from the top left.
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

core::Screenshot WindowKWin::get_screenshot() {
    // The description comes first: it stops a capture of a window that is gone and supplies the
    // frame size the capture is given.
    auto d = act({{"op", "describe"}});
    return capture_window(channel_->bus(), d.id, core::Size(d.width, d.height));
}

}  // namespace velvane::kwin
