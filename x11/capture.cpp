// Window capture: Composite's pixmap of the top-level window or the root window, read through
// MIT-SHM or GetImage.
#include "x11/capture.hpp"

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <xcb/composite.h>
#include <xcb/shm.h>

#include "core/geometry.hpp"
#include "core/image.hpp"
#include "x11/pixels.hpp"
#include "x11/requests.hpp"

namespace velvane::x11 {
namespace {

// Below this many bytes one GetImage reply costs less than copying through shared memory.
constexpr std::size_t kSharedMemoryThreshold = 256 * 1024;
// NOTE: xcb takes no reply of 2 GiB or more (it closes the connection), and MIT-SHM's
// GetImage counts an image's bytes in an int (BadAccess from 2 GiB on).
constexpr std::size_t kLargestImage = (std::size_t{1} << 31) - 64;

// An image X cannot hold or send; the binding raises it as MemoryError with this message.
class ImageTooLarge : public std::bad_alloc {
public:
    explicit ImageTooLarge(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

[[noreturn]] void cannot_read(const std::string& why) {
    throw std::runtime_error("velvane cannot capture the window: " + why);
}

std::string error_name(std::uint8_t code) {
    switch (code) {
        case XCB_VALUE: return "BadValue";
        case XCB_MATCH: return "BadMatch";
        case XCB_ACCESS: return "BadAccess";
        case XCB_ALLOC: return "BadAlloc";
        default: return "error " + std::to_string(code);
    }
}

[[noreturn]] void failed(const xcb_generic_error_t& error, const char* what) {
    if (is_gone(&error)) throw_gone();
    cannot_read(std::string("the X server refused ") + what + " (" + error_name(error.error_code) + ")");
}

constexpr const char* kImage = "the window's image";

using ImageReply = Request<xcb_get_image_reply_t, xcb_get_image_cookie_t>;
using SharedImageReply = Request<xcb_shm_get_image_reply_t, xcb_shm_get_image_cookie_t>;

// Something to read pixels from, placed on the root window.
struct Source {
    xcb_drawable_t drawable = XCB_NONE;
    Rect bounds;
    std::uint8_t depth = 0;
    xcb_visualid_t visual = 0;
};

// A pixmap named for a window's image, freed when the capture ends; naming it is checked,
// so that a frame with no image (no longer viewable) raises rather than reads as black.
class NamedPixmap {
public:
    NamedPixmap(const Connection& connection, xcb_window_t window)
        : connection_(connection),
          id_(xcb_generate_id(connection.get())),
          naming_(connection,
                  xcb_composite_name_window_pixmap_checked(connection.get(), window, id_)) {}
    ~NamedPixmap() {
        if (!xcb_connection_has_error(connection_.get()))
            ignore_error(connection_.get(), xcb_free_pixmap_checked(connection_.get(), id_));
    }
    NamedPixmap(const NamedPixmap&) = delete;
    NamedPixmap& operator=(const NamedPixmap&) = delete;

    xcb_pixmap_t id() const noexcept { return id_; }
    // Throws WindowDoesNotValidException when the window has gone, std::runtime_error when
    // it has no image.
    void check_named() {
        if (auto error = naming_.check()) failed(*error, "to name the window's image");
    }

private:
    const Connection& connection_;
    xcb_pixmap_t id_;
    VoidRequest naming_;
};

// The most bytes any of the server's pixmap formats takes for `area`.
std::size_t largest_image(const xcb_setup_t& setup, const Rect& area) {
    auto width = static_cast<std::size_t>(area.right - area.left);
    auto height = static_cast<std::size_t>(area.bottom - area.top);
    std::size_t stride = width * 4;
    for (auto it = xcb_setup_pixmap_formats_iterator(&setup); it.rem > 0; xcb_format_next(&it)) {
        std::size_t pad = std::max<std::size_t>(it.data->scanline_pad, 8);
        std::size_t bits = (width * it.data->bits_per_pixel + pad - 1) / pad * pad;
        stride = std::max(stride, bits / 8);
    }
    return stride * height;
}

// Pixels of one rectangle of a drawable, in the server's layout.
struct Pixels {
    Reply<xcb_get_image_reply_t> image;
    const std::uint8_t* data = nullptr;
};

// The image of `area` (root coordinates) of a source, asked for now and read later:
// through the connection's shared segment when it is large, else in the reply.
class ImageRequest {
public:
    ImageRequest(Connection& connection, const Source& source, const Rect& area) {
        auto* c = connection.get();
        auto x = static_cast<std::int16_t>(area.left - source.bounds.left);
        auto y = static_cast<std::int16_t>(area.top - source.bounds.top);
        auto width = static_cast<std::uint16_t>(area.right - area.left);
        auto height = static_cast<std::uint16_t>(area.bottom - area.top);
        std::size_t most = largest_image(connection.setup(), area);
        auto& shared = connection.shared_memory();
        if (connection.extensions().shm && most >= kSharedMemoryThreshold && most <= kLargestImage &&
            shared.reserve(most)) {
            shared_.emplace(connection, xcb_shm_get_image(c, source.drawable, x, y, width, height, ~0u,
                                                 XCB_IMAGE_FORMAT_Z_PIXMAP, shared.segment(), 0),
                            xcb_shm_get_image_reply, kImage);
            segment_ = &shared;
        } else {
            plain_.emplace(connection, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, source.drawable, x, y,
                                            width, height, ~0u),
                           xcb_get_image_reply, kImage);
        }
    }

    // `bytes` of pixels; throws when the server sent an error, or fewer.
    Pixels read(const Connection& connection, std::size_t bytes) {
        Pixels pixels;
        if (shared_) {
            auto answer = shared_->answer();
            if (answer.error) failed(*answer.error, "to send the window's image");
            if (!answer.reply) connection.throw_lost();
            if (answer.reply->size < bytes) cannot_read("the X server sent less of its image than asked");
            pixels.data = segment_->data();
            return pixels;
        }
        auto answer = plain_->answer();
        if (answer.error) failed(*answer.error, "to send the window's image");
        if (!answer.reply) connection.throw_lost();
        pixels.image = std::move(answer.reply);
        if (static_cast<std::size_t>(xcb_get_image_data_length(pixels.image.get())) < bytes)
            cannot_read("the X server sent less of its image than asked");
        pixels.data = xcb_get_image_data(pixels.image.get());
        return pixels;
    }

private:
    std::optional<SharedImageReply> shared_;
    std::optional<ImageReply> plain_;
    const SharedMemory* segment_ = nullptr;
};

core::Screenshot black(std::size_t width, std::size_t height) {
    std::vector<std::uint8_t> zeros(width * height * 4, 0);
    return core::rgb_image(zeros.data(), width, height);
}

PixelFormat format_of(const Connection& connection, const Source& source) {
    auto format = pixel_format(connection.setup(), source.depth, source.visual);
    if (!format)
        throw std::runtime_error("velvane cannot read the pixels of a window of depth " +
                                 std::to_string(source.depth) + " drawn through a colour map");
    return *format;
}

// The RGB image of `rect` from the pixels of `area` inside it; the rest is black.
core::Screenshot convert(const PixelFormat& format, const Pixels& pixels,
                         const Rect& rect, const Rect& area) {
    auto width = static_cast<std::size_t>(rect.right - rect.left);
    auto height = static_cast<std::size_t>(rect.bottom - rect.top);
    auto area_width = static_cast<std::size_t>(area.right - area.left);
    auto area_height = static_cast<std::size_t>(area.bottom - area.top);
    if (format.is_bgrx() && area_width == width && area_height == height)
        return core::rgb_image(pixels.data, width, height);
    std::size_t stride = format.stride(area_width);
    std::vector<std::uint8_t> bgrx(width * height * 4, 0);
    auto column = static_cast<std::size_t>(area.left - rect.left);
    auto first_row = static_cast<std::size_t>(area.top - rect.top);
    for (std::size_t row = 0; row < area_height; ++row)
        to_bgrx(format, pixels.data + row * stride, area_width,
                bgrx.data() + ((first_row + row) * width + column) * 4);
    return core::rgb_image(bgrx.data(), width, height);
}

std::size_t bytes_of(const PixelFormat& format, const Rect& area) {
    return format.stride(static_cast<std::size_t>(area.right - area.left)) *
           static_cast<std::size_t>(area.bottom - area.top);
}

core::Screenshot black(const Rect& rect) {
    return black(static_cast<std::size_t>(rect.width()), static_cast<std::size_t>(rect.height()));
}

// Reads `rect` from a source whose place and format are known: one round trip.
core::Screenshot capture(Connection& connection, const Source& source, const Rect& rect) {
    Rect area = intersection(rect, source.bounds);
    if (area.empty()) return black(rect);
    auto format = format_of(connection, source);
    ImageRequest image(connection, source, area);
    return convert(format, image.read(connection, bytes_of(format, area)), rect, area);
}

Source root_source(const Connection& connection) {
    const auto& screen = connection.screen();
    return {connection.root(), Rect{0, 0, screen.width_in_pixels, screen.height_in_pixels},
            screen.root_depth, screen.root_visual};
}

// The pixmap of the top-level window and its image in one batch.
core::Screenshot capture_top_level(Connection& connection, const TopLevel& top, const Rect& rect) {
    NamedPixmap pixmap(connection, top.window);
    Source source{pixmap.id(), top.box, top.depth, top.visual};
    Rect area = intersection(rect, source.bounds);
    std::optional<ImageRequest> image;
    if (!area.empty()) image.emplace(connection, source, area);
    pixmap.check_named();
    connection.check();
    if (!image) return black(rect);
    auto format = format_of(connection, source);
    return convert(format, image->read(connection, bytes_of(format, area)), rect, area);
}

}  // namespace

CaptureTarget locate_for_capture(Connection& connection, xcb_window_t window, FrameCache& frames) {
    connection.check();
    bool composite = connection.extensions().composite;
    auto gate = get_attributes(connection, window);
    FrameQuery frame(connection, window, frames,
                     composite ? FrameQuery::Need::top_level : FrameQuery::Need::outer);
    auto attributes = pass_gate(connection, gate.answer());
    CaptureTarget target;
    target.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    target.rect = frame.read(connection);
    if (composite) target.top = frame.top_level();
    return target;
}

// Refuses, before anything is asked of the server, an image it cannot hold or send: `rect`
// is the image asked for, `area` the part of it the server is asked to send.
void check_holdable(const Connection& connection, const Rect& rect, const Rect& area) {
    std::string size = std::to_string(rect.width()) + "x" + std::to_string(rect.height());
    if (rect.width() > kLargestPixmapSide || rect.height() > kLargestPixmapSide)
        throw ImageTooLarge("velvane cannot capture a window of " + size +
                            ": the X server holds no image wider or taller than " +
                            std::to_string(kLargestPixmapSide) + " pixels");
    if (largest_image(connection.setup(), area) > kLargestImage)
        throw ImageTooLarge("velvane cannot capture a window of " + size + ": its image of " +
                            std::to_string(largest_image(connection.setup(), area)) +
                            " bytes is more than X sends at once (" + std::to_string(kLargestImage) + ")");
}

core::Screenshot capture_window(Connection& connection, const CaptureTarget& target) {
    const Rect& rect = target.rect;
    // An empty rectangle raises InvalidSizeException, as get_size does.
    [[maybe_unused]] core::Size size(to_int(rect.width()), to_int(rect.height()));
    if (!connection.extensions().composite) {
        auto source = root_source(connection);
        check_holdable(connection, rect, intersection(rect, source.bounds));
        return capture(connection, source, rect);
    }
    check_holdable(connection, rect, intersection(rect, target.top.box));
    if (!connection.redirect_windows()) connection.redirect_window(target.top.window);
    return capture_top_level(connection, target.top, rect);
}

}  // namespace velvane::x11
