// WindowX11's screenshot, of the window as shown or brought out for it.
#include "x11/capture.hpp"
#include "x11/hidden.hpp"
#include "x11/window.hpp"

namespace velvane::x11 {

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
