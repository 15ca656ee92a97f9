// WindowX11 queries: each behind the validity gate, each one round trip unless it says otherwise.
#include <algorithm>
#include <limits>

#include "core/geometry.hpp"
#include "x11/capture.hpp"
#include "x11/hidden.hpp"
#include "x11/property.hpp"
#include "x11/frame.hpp"
#include "x11/queries.hpp"
#include "x11/window.hpp"

namespace velvane::x11 {
namespace {

constexpr std::int64_t kLargestSide = std::numeric_limits<int>::max();

std::int64_t limited(std::int64_t hint, std::int64_t decoration, std::int64_t otherwise) {
    return hint > 0 ? std::min(hint + decoration, kLargestSide) : otherwise;
}

}  // namespace

std::unique_ptr<bool> WindowX11::is_valid() const {
    connection_->check();
    auto answer = get_attributes(*connection_, window_).answer();
    if (answer.error) return std::make_unique<bool>(!is_gone(answer.error.get()));
    if (!answer.reply) connection_->throw_lost();
    return std::make_unique<bool>(true);
}

std::unique_ptr<std::string> WindowX11::get_title() const {
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    TitleQuery title(*connection_, window_);
    pass_gate(*connection_, gate.answer());
    return std::make_unique<std::string>(title.read(*connection_));
}

std::unique_ptr<int> WindowX11::get_process_id() const {
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    PidQuery pid(*connection_, window_);
    pass_gate(*connection_, gate.answer());
    return std::make_unique<int>(pid.read(*connection_));
}

// No gate: TranslateCoordinates accepts only a window that exists, so the query itself
// raises for a vanished window as the gate would, one request fewer on the hottest path.
Rect WindowX11::outer_rect() const {
    connection_->check();
    FrameQuery frame(*connection_, window_, frames_);
    return frame.read(*connection_);
}

std::unique_ptr<core::Size> WindowX11::get_size() const {
    Rect rect = outer_rect();
    return std::make_unique<core::Size>(to_int(rect.right - rect.left), to_int(rect.bottom - rect.top));
}

std::unique_ptr<core::QuadPoints> WindowX11::get_points() {
    Rect rect = outer_rect();
    int left = to_int(rect.left), top = to_int(rect.top);
    int right = to_int(rect.right), bottom = to_int(rect.bottom);
    return std::make_unique<core::QuadPoints>(core::Point(left, top), core::Point(right, top),
                                              core::Point(right, bottom), core::Point(left, bottom));
}

SizeLimits WindowX11::outer_limits() {
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    FrameQuery frame(*connection_, window_, frames_);
    auto hints = get_property(*connection_, window_, XCB_ATOM_WM_NORMAL_HINTS, 18);
    pass_gate(*connection_, gate.answer());
    frame.read(*connection_);
    auto limits = size_limits(view_of(expect(*connection_, hints.answer()).get()));
    const auto& decoration = frame.decoration();
    std::int64_t across = decoration.left + decoration.right;
    std::int64_t down = decoration.top + decoration.bottom;
    return {limited(limits.min_width, across, 1), limited(limits.min_height, down, 1),
            limited(limits.max_width, across, kLargestSide),
            limited(limits.max_height, down, kLargestSide)};
}

std::unique_ptr<core::Size> WindowX11::get_min_size() {
    auto limits = outer_limits();
    return std::make_unique<core::Size>(to_int(limits.min_width), to_int(limits.min_height));
}

std::unique_ptr<core::Size> WindowX11::get_max_size() {
    auto limits = outer_limits();
    return std::make_unique<core::Size>(to_int(limits.max_width), to_int(limits.max_height));
}

core::Screenshot WindowX11::get_screenshot() {
    auto target = locate_for_capture(*connection_, window_, frames_);
    if (target.viewable) return capture_window(*connection_, target);
    // A window the desktop hides is brought out for the capture and put back, or refused
    // with the reason; never captured as the black of an image it does not have.
    auto hidden = why_hidden(*connection_, window_);
    if (!hidden || hidden->why == Hiding::shaded)
        return capture_window(*connection_, locate_for_capture(*connection_, window_, frames_));
    ShownForCapture shown(*connection_, window_, *hidden);
    shown.wait_drawn();
    return capture_window(*connection_, locate_for_capture(*connection_, window_, frames_));
}

}  // namespace velvane::x11
