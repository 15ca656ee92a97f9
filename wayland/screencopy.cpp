// One region of an output copied into shared memory, checked against what covers the window
// before and after the copy.
#include "wayland/screencopy.hpp"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/exceptions.hpp"
#include "wayland/pixels.hpp"
#include "wayland/sent_when_done.hpp"
#include "wayland/shm.hpp"

namespace velvane::wayland {
namespace {

// The buffer the compositor can fill, and the frame's outcome.
struct Copy {
    std::uint32_t format = 0, width = 0, height = 0, stride = 0;
    bool offered = false;    // a shared-memory buffer was described
    bool described = false;  // every buffer kind was (buffer_done; the buffer itself before 3)
    bool rows_bottom_first = false;
    enum class State { waiting, ready, failed } state = State::waiting;
};

constexpr std::uint32_t kYInvert = 1;

// NOTE: libwayland calls the listeners from C: an exception (a failed allocation) must not
// unwind through its frames, so they are noexcept and such a failure ends the process at once.
Copy& copy_of(void* data) { return *static_cast<Copy*>(data); }

void on_buffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format,
               std::uint32_t width, std::uint32_t height, std::uint32_t stride) noexcept {
    Copy& copy = copy_of(data);
    if (!copy.offered) copy = Copy{format, width, height, stride, true, false, false, Copy::State::waiting};
    if (zwlr_screencopy_frame_v1_get_version(frame) < 3) copy.described = true;
}
void on_flags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) noexcept {
    copy_of(data).rows_bottom_first = (flags & kYInvert) != 0;
}
void on_ready(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) noexcept {
    copy_of(data).state = Copy::State::ready;
}
void on_failed(void* data, zwlr_screencopy_frame_v1*) noexcept { copy_of(data).state = Copy::State::failed; }
void on_damage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t,
               std::uint32_t) noexcept {}
void on_dmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) noexcept {}
void on_buffer_done(void* data, zwlr_screencopy_frame_v1*) noexcept { copy_of(data).described = true; }

const zwlr_screencopy_frame_v1_listener frame_listener = {
    on_buffer, on_flags, on_ready, on_failed, on_damage, on_dmabuf, on_buffer_done,
};

std::string release_of(const Connection& connection) {
    auto* source = connection.geometry();
    std::string release = source ? source->release() : "";
    return release.empty() ? connection.display().describe() : "the Wayland compositor " + release;
}

[[noreturn]] void refuse_hidden(const Connection& connection, const std::string& why) {
    throw core::exceptions::PermissionDeniedException(
        release_of(connection) + " gives clients no capture of a window's own content "
        "(ext-image-copy-capture-v1), only what its output shows (wlr-screencopy-unstable-v1), "
        "and " + why + ", so velvane cannot capture the window there");
}

[[noreturn]] void refused(Connection& connection, const Toplevel& toplevel, const std::string& why) {
    connection.require(toplevel);
    throw std::runtime_error(connection.display().describe() + " did not copy the window's "
                             "part of its output: " + why);
}

bool same(const Rectangle& a, const Rectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The rows in top-first order.
std::vector<unsigned char> top_first(const ShmBuffer& buffer, std::size_t height) {
    std::vector<unsigned char> rows(buffer.stride() * height);
    for (std::size_t row = 0; row < height; ++row)
        std::memcpy(rows.data() + row * buffer.stride(),
                    buffer.bytes() + (height - 1 - row) * buffer.stride(), buffer.stride());
    return rows;
}

}  // namespace

core::Screenshot capture_shown(Connection& connection, const Toplevel& toplevel,
                               const Exposure& shown) {
    if (!shown.hidden.empty()) refuse_hidden(connection, shown.hidden);
    wl_output* output = connection.output_named(shown.output);
    if (!output) refused(connection, toplevel, "it does not name the output " + shown.output);
    const Rectangle& content = shown.placement.content;
    if (content.width < 1 || content.height < 1)
        throw core::exceptions::InvalidSizeException(content.width, content.height);
    const auto& display = connection.display();
    SentWhenDone sent(display);
    Copy copy;
    Proxy<zwlr_screencopy_frame_v1> frame(zwlr_screencopy_manager_v1_capture_output_region(
        connection.screencopy(), 0, output, content.x - shown.output_area.x,
        content.y - shown.output_area.y, content.width, content.height));
    zwlr_screencopy_frame_v1_add_listener(frame.get(), &frame_listener, &copy);
    display.wait_until([&] { return copy.described || copy.state == Copy::State::failed; },
                       "the copy's buffer size");
    auto layout = layout_of(copy.format);
    if (copy.state == Copy::State::failed || !copy.offered || !layout || copy.width == 0 ||
        copy.height == 0)
        refused(connection, toplevel, "it offers no shared-memory buffer velvane reads");
    ShmBuffer buffer(connection.shm(), copy.width, copy.height, copy.format);
    if (buffer.stride() != copy.stride) refused(connection, toplevel, "its rows are laid out apart");
    zwlr_screencopy_frame_v1_copy(frame.get(), buffer.buffer());
    display.wait_until([&] { return copy.state != Copy::State::waiting; }, "the output's copy");
    if (copy.state == Copy::State::failed) refused(connection, toplevel, "the copy failed");
    // Another window may have come over it, or it may have moved, while the copy was made.
    connection.require(toplevel);
    auto after = connection.geometry()->exposure(toplevel);
    if (!after || !after->hidden.empty() || !same(after->placement.content, content) ||
        !same(after->placement.frame, shown.placement.frame))
        refuse_hidden(connection, "the window was covered or moved while it was copied");
    std::vector<unsigned char> flipped;
    if (copy.rows_bottom_first) flipped = top_first(buffer, copy.height);
    Pixels pixels{flipped.empty() ? buffer.bytes() : flipped.data(), copy.width, copy.height,
                  buffer.stride(), *layout};
    // NOTE: on a scaled output the copy has the output's pixels, not the layout's: its size is
    // not the content's, and it is given alone rather than laid into a frame it does not fit.
    const auto& frame_box = shown.placement.frame;
    if (copy.width != static_cast<std::uint32_t>(content.width) ||
        copy.height != static_cast<std::uint32_t>(content.height))
        return frame_image(pixels, {copy.width, copy.height, 0, 0});
    return frame_image(pixels, {static_cast<std::size_t>(frame_box.width),
                                static_cast<std::size_t>(frame_box.height),
                                static_cast<long>(content.x) - frame_box.x,
                                static_cast<long>(content.y) - frame_box.y});
}

}  // namespace velvane::wayland
