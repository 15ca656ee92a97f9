// libFuzzer target: arbitrary bytes as the payload of sway's get_tree reply, read into views
// the way SwayIpc::views reads them: JSON first, then the tree.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/utf8.hpp"
#include "wayland/sway_ipc.hpp"
#include "wayland/sway_tree.hpp"

namespace velvane::fuzz {
namespace {

// Every text of a view reaches Python, which refuses ill-formed UTF-8.
void check_texts(const wayland::SwayView& view) {
    for (const std::string* text : {&view.title, &view.app_id, &view.shell,
                                    &view.foreign_toplevel_identifier}) {
        if (!is_utf8(*text)) fail("a view's text is ill-formed UTF-8");
    }
}

void check_sizes(const wayland::SwayView& view) {
    if (view.frame.width < 0 || view.frame.height < 0 || view.content.width < 0 ||
        view.content.height < 0) {
        fail("a view with a negative size");
    }
}

}  // namespace
}  // namespace velvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velvane;
    const std::string payload(reinterpret_cast<const char*>(data), size);
    std::vector<wayland::SwayView> views;
    try {
        views = wayland::views_in_focus_order(wayland::parse_reply(payload));
    } catch (const std::runtime_error&) {
        // The one error a malformed reply may end in; anything else reaches libFuzzer.
        return 0;
    }
    for (const wayland::SwayView& view : views) {
        fuzz::check_texts(view);
        fuzz::check_sizes(view);
    }
    return 0;
}
