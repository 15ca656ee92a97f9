// One capture: a session on the window's capture source, its buffer constraints, one frame.
#include "wayland/capture.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/exceptions.hpp"
#include "wayland/pixels.hpp"
#include "wayland/screencopy.hpp"
#include "wayland/sent_when_done.hpp"
#include "wayland/shm.hpp"

namespace velvane::wayland {
namespace {

// A frame that fails because the window changed size is tried again with the new size.
constexpr int kAttempts = 3;

// The constraints a session announces, replaced whole at each `done`.
struct Session {
    // Both stay 0 until a size arrives, and capture() refuses a zero side. Unlike the formats, a
    // size is not cleared when a new announcement begins, so one that brings no size keeps the
    // earlier one.
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> formats;
    bool announcing = false;  // a new announcement has begun since the last `done`
    int generation = 0;       // how many announcements are complete
    // Nothing resets this: once the session has stopped, no further attempt can succeed.
    bool stopped = false;
};

// NOTE: libwayland calls the listeners from C: an exception (a failed allocation) must not
// unwind through its frames, so they are noexcept and such a failure ends the process at once.
Session& session_of(void* data) { return *static_cast<Session*>(data); }

// The old formats are dropped at the first event of a new announcement rather than at `done`, so
// the list stays readable between announcements. With formats {0, 1} complete, a size event
// empties the list, and a following format 1 leaves {1}, not {0, 1, 1}.
void begin(Session& session) {
    if (!session.announcing) session.formats.clear();
    session.announcing = true;
}
void on_buffer_size(void* data, ext_image_copy_capture_session_v1*, std::uint32_t width,
                    std::uint32_t height) noexcept {
    begin(session_of(data));
    session_of(data).width = width;
    session_of(data).height = height;
}
void on_shm_format(void* data, ext_image_copy_capture_session_v1*, std::uint32_t format) noexcept {
    begin(session_of(data));
    session_of(data).formats.push_back(format);
}
// Only shared memory is used here, so the dmabuf events are ignored, but they still need handlers:
// libwayland calls through the listener's slot for an event that arrives.
void on_dmabuf_device(void*, ext_image_copy_capture_session_v1*, wl_array*) noexcept {}
void on_dmabuf_format(void*, ext_image_copy_capture_session_v1*, std::uint32_t, wl_array*) noexcept {}
// Raising the count is what releases the wait in capture(), so size and formats are read only
// after a complete announcement.
void on_session_done(void* data, ext_image_copy_capture_session_v1*) noexcept {
    session_of(data).announcing = false;
    ++session_of(data).generation;
}
void on_stopped(void* data, ext_image_copy_capture_session_v1*) noexcept { session_of(data).stopped = true; }

// The entries are positional and must keep the order of the protocol's events.
const ext_image_copy_capture_session_v1_listener session_listener = {
    on_buffer_size, on_shm_format, on_dmabuf_device, on_dmabuf_format, on_session_done, on_stopped,
};

enum class Outcome { waiting, ready, failed, constraints_changed };

Outcome& outcome_of(void* data) { return *static_cast<Outcome*>(data); }

void on_transform(void*, ext_image_copy_capture_frame_v1*, std::uint32_t) noexcept {}
void on_damage(void*, ext_image_copy_capture_frame_v1*, std::int32_t, std::int32_t, std::int32_t,
               std::int32_t) noexcept {}
void on_presentation_time(void*, ext_image_copy_capture_frame_v1*, std::uint32_t, std::uint32_t,
                          std::uint32_t) noexcept {}
void on_ready(void* data, ext_image_copy_capture_frame_v1*) noexcept { outcome_of(data) = Outcome::ready; }
// Only a constraints failure earns another attempt; every other reason ends the capture.
void on_failed(void* data, ext_image_copy_capture_frame_v1*, std::uint32_t reason) noexcept {
    outcome_of(data) = reason == EXT_IMAGE_COPY_CAPTURE_FRAME_V1_FAILURE_REASON_BUFFER_CONSTRAINTS
                           ? Outcome::constraints_changed
                           : Outcome::failed;
}

const ext_image_copy_capture_frame_v1_listener frame_listener = {
    on_transform, on_damage, on_presentation_time, on_ready, on_failed,
};

using SourceProxy = Proxy<ext_image_capture_source_v1>;
using SessionProxy =
    Proxy<ext_image_copy_capture_session_v1>;
using FrameProxy = Proxy<ext_image_copy_capture_frame_v1>;

// Why the compositor gave no image: the window closed, or it refused.
[[noreturn]] void throw_refused(Connection& connection, const Toplevel& toplevel,
                                const std::string& why) {
    // Checked first, so that a closed window is reported as such and not as a refusal by the
    // compositor.
    connection.require(toplevel);
    throw std::runtime_error(connection.display().describe() + " did not capture the window: " + why);
}

// The canvas size and where the content's top-left corner falls on it. A frame at (100, 50) of
// 800x600 with content at (104, 80) gives {800, 600, 4, 30}; without a placement the content fills
// the canvas from (0, 0).
Canvas canvas_of(const std::optional<Placement>& placement, std::size_t width, std::size_t height) {
    if (!placement) return {width, height, 0, 0};
    const auto& [frame, content] = *placement;
    // Tested before the casts below, where a negative side would turn into a huge unsigned size.
    if (frame.width < 1 || frame.height < 1)
        throw core::exceptions::InvalidSizeException(frame.width, frame.height);
    return {static_cast<std::size_t>(frame.width), static_cast<std::size_t>(frame.height),
            static_cast<long>(content.x) - frame.x, static_cast<long>(content.y) - frame.y};
}

}  // namespace

core::Screenshot capture(Connection& connection, const Toplevel& toplevel,
                         const std::optional<Placement>& placement) {
    if (!connection.capture_sources() || !connection.copy_capture() || !connection.shm()) {
        // Without a capture of the window's own content, the output's pixels are its own
        // where nothing covers it.
        auto* source = connection.geometry();
        // An empty exposure falls through to the refusal, just as a missing screencopy, shared
        // memory or geometry source does.
        if (connection.screencopy() && connection.shm() && source)
            if (auto shown = source->exposure(toplevel)) return capture_shown(connection, toplevel, *shown);
        connection.refuse("capture a window", "ext-image-copy-capture-v1 of a window", true);
    }
    if (!toplevel.handle)
        connection.refuse("capture a window", "ext-foreign-toplevel-list-v1", true);
    const auto& display = connection.display();
    // Declared before the proxies, so its destructor runs after theirs.
    SentWhenDone sent(display);
    SourceProxy source(ext_foreign_toplevel_image_capture_source_manager_v1_create_source(
        connection.capture_sources(), toplevel.handle.get()));
    // The listener keeps a pointer to this object, so it is declared before the session proxy and
    // outlives it.
    Session session;
    SessionProxy capturing(
        ext_image_copy_capture_manager_v1_create_session(connection.copy_capture(), source.get(), 0));
    ext_image_copy_capture_session_v1_add_listener(capturing.get(), &session_listener, &session);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The first pass waits for the initial `done`. A later pass returns at once if the new
        // constraints are already in.
        display.wait_until([&] { return session.generation > 0 || session.stopped; },
                           "the capture's buffer size");
        if (session.stopped) throw_refused(connection, toplevel, "it stopped the capture");
        auto format = pick_format(session.formats);
        if (!format || session.width == 0 || session.height == 0)
            throw_refused(connection, toplevel, "it offers no shared-memory format velvane reads");
        // Made anew for each attempt, because the size or format may have changed. Buffer and
        // outcome are both declared before the frame that refers to them, so the frame is
        // destroyed first.
        ShmBuffer buffer(connection.shm(), session.width, session.height, *format);
        Outcome outcome = Outcome::waiting;
        FrameProxy frame(ext_image_copy_capture_session_v1_create_frame(capturing.get()));
        ext_image_copy_capture_frame_v1_add_listener(frame.get(), &frame_listener, &outcome);
        ext_image_copy_capture_frame_v1_attach_buffer(frame.get(), buffer.buffer());
        // The whole buffer is marked as damaged because it is new and holds no earlier image that
        // a partial copy could build on.
        ext_image_copy_capture_frame_v1_damage_buffer(frame.get(), 0, 0,
                                                      static_cast<std::int32_t>(session.width),
                                                      static_cast<std::int32_t>(session.height));
        // Remembered to tell, after a failure, whether new constraints have arrived. If it was 1
        // and is still 1, it is set to 0 and the next wait lasts until `done` makes it 1 again; if
        // it is already 2, the next attempt starts straight away.
        const int generation = session.generation;
        ext_image_copy_capture_frame_v1_capture(frame.get());
        // A stopped session may never answer the frame, so it ends this wait too. The outcome then
        // remains `waiting`, which is handled below as a refusal.
        display.wait_until([&] { return outcome != Outcome::waiting || session.stopped; },
                           "the window's image");
        // Tested before anything else, so an image that was delivered is returned even if the
        // session stopped in the same wait.
        if (outcome == Outcome::ready) {
            Pixels pixels{buffer.bytes(), session.width, session.height, buffer.stride(),
                          *layout_of(*format)};
            // The image is built from the mapped bytes before the buffer goes out of scope.
            return frame_image(pixels, canvas_of(placement, session.width, session.height));
        }
        if (outcome != Outcome::constraints_changed) throw_refused(connection, toplevel, "the frame failed");
        // The new constraints come before the failure; wait for them if they have not.
        if (session.generation == generation) session.generation = 0;
    }
    // Reached only when all three attempts failed on changed constraints.
    throw_refused(connection, toplevel, "the window kept changing size");
}

}  // namespace velvane::wayland
