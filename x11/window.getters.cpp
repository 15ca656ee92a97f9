// WindowX11 queries: each behind the validity gate, each one round trip unless it says otherwise.
#include <algorithm>
#include <limits>

#include "core/geometry.hpp"
#include "x11/capture.hpp"
#include "x11/hidden.hpp"
#include "x11/property.hpp"
#include "x11/queries.hpp"
#include "x11/window.hpp"
#include "x11/wm.hpp"

namespace velvane::x11 {
namespace {

constexpr std::int64_t kLargestSide = std::numeric_limits<int>::max();

std::int64_t limited(std::int64_t hint, std::int64_t decoration, std::int64_t otherwise) {
    return hint > 0 ? std::min(hint + decoration, kLargestSide) : otherwise;
}

}  // namespace

void pass_gate(const Connection& connection, AttributesRequest& gate) {
    if (!expect(connection, gate.answer())) throw_gone();
}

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
    pass_gate(*connection_, gate);
    return std::make_unique<std::string>(title.read(*connection_));
}

std::unique_ptr<int> WindowX11::get_process_id() const {
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    PidQuery pid(*connection_, window_);
    pass_gate(*connection_, gate);
    return std::make_unique<int>(pid.read(*connection_));
}

// No gate: TranslateCoordinates accepts only a window that exists, so the query itself
// raises for a vanished window as the gate would, one request fewer on the hottest path.
Rect WindowX11::outer_rect() const {
    connection_->check();
    WmProbe wm(*connection_);
    OuterRectQuery outer(*connection_, window_, frames_);
    bool framed = wm.read().active;
    return outer.read(*connection_, framed);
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

std::unique_ptr<core::Size> WindowX11::get_min_size() {
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    WmProbe wm(*connection_);
    OuterRectQuery outer(*connection_, window_, frames_);
    auto hints = get_property(*connection_, window_, XCB_ATOM_WM_NORMAL_HINTS, 18);
    pass_gate(*connection_, gate);
    outer.read(*connection_, wm.read().active);
    auto limits = size_limits(view_of(expect(*connection_, hints.answer()).get()));
    auto decoration = outer.decoration();
    return std::make_unique<core::Size>(
        to_int(limited(limits.min_width, decoration.left + decoration.right, 1)),
        to_int(limited(limits.min_height, decoration.top + decoration.bottom, 1)));
}

std::unique_ptr<core::Size> WindowX11::get_max_size() {
    connection_->check();
    auto gate = get_attributes(*connection_, window_);
    WmProbe wm(*connection_);
    OuterRectQuery outer(*connection_, window_, frames_);
    auto hints = get_property(*connection_, window_, XCB_ATOM_WM_NORMAL_HINTS, 18);
    pass_gate(*connection_, gate);
    outer.read(*connection_, wm.read().active);
    auto limits = size_limits(view_of(expect(*connection_, hints.answer()).get()));
    auto decoration = outer.decoration();
    return std::make_unique<core::Size>(
        to_int(limited(limits.max_width, decoration.left + decoration.right, kLargestSide)),
        to_int(limited(limits.max_height, decoration.top + decoration.bottom, kLargestSide)));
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
