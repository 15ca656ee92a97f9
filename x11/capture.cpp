// Window capture: Composite's pixmap of the frame or the root window, read through MIT-SHM or GetImage.
#include "x11/capture.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <xcb/composite.h>
#include <xcb/shm.h>

#include "core/geometry.hpp"
#include "core/image.hpp"
#include "x11/pixels.hpp"
#include "x11/queries.hpp"
#include "x11/requests.hpp"
#include "x11/window.hpp"
#include "x11/wm.hpp"

namespace velvane::x11 {
namespace {

// Below this many bytes one GetImage reply costs less than copying through shared memory.
constexpr std::size_t kSharedMemoryThreshold = 256 * 1024;
constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max();

using ImageReply = Request<xcb_get_image_reply_t, xcb_get_image_cookie_t>;
using SharedImageReply = Request<xcb_shm_get_image_reply_t, xcb_shm_get_image_cookie_t>;

// Something to read pixels from, placed on the root window.
struct Source {
    xcb_drawable_t drawable = XCB_NONE;
    Rect bounds;
    std::uint8_t depth = 0;
    xcb_visualid_t visual = 0;
};

// A pixmap named for a window's image, freed when the capture ends; naming it is checked
// so that a frame with no image (not viewable) reads as black, not as an error.
class NamedPixmap {
public:
    NamedPixmap(const Connection& connection, xcb_window_t window)
        : connection_(connection),
          id_(xcb_generate_id(connection.get())),
          naming_(connection.get(),
                  xcb_composite_name_window_pixmap_checked(connection.get(), window, id_)) {}
    ~NamedPixmap() {
        if (!xcb_connection_has_error(connection_.get()))
            VoidRequest(connection_.get(), xcb_free_pixmap_checked(connection_.get(), id_));
    }
    NamedPixmap(const NamedPixmap&) = delete;
    NamedPixmap& operator=(const NamedPixmap&) = delete;

    xcb_pixmap_t id() const noexcept { return id_; }
    bool named() { return !naming_.check(); }

private:
    const Connection& connection_;
    xcb_pixmap_t id_;
    VoidRequest naming_;
};

Rect intersection(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool is_empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

bool same(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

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

// Pixels of one rectangle of a drawable, in the server's layout; `data` is null when the
// server sent none, or fewer than asked.
struct Pixels {
    Reply<xcb_get_image_reply_t> image;
    const std::uint8_t* data = nullptr;
};

// The image of `area` (root coordinates) of a source, asked for now and read later:
// through the connection's shared segment when it is large, else in the reply.
class ImageRequest {
public:
    ImageRequest(Connection& connection, const Source& source, const Rect& area) : area_(area) {
        auto* c = connection.get();
        auto x = static_cast<std::int16_t>(area.left - source.bounds.left);
        auto y = static_cast<std::int16_t>(area.top - source.bounds.top);
        auto width = static_cast<std::uint16_t>(area.right - area.left);
        auto height = static_cast<std::uint16_t>(area.bottom - area.top);
        std::size_t most = largest_image(connection.setup(), area);
        auto& shared = connection.shared_memory();
        if (connection.extensions().shm && most >= kSharedMemoryThreshold && shared.reserve(most)) {
            shared_.emplace(c, xcb_shm_get_image(c, source.drawable, x, y, width, height, ~0u,
                                                 XCB_IMAGE_FORMAT_Z_PIXMAP, shared.segment(), 0),
                            xcb_shm_get_image_reply);
            segment_ = &shared;
        } else {
            plain_.emplace(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, source.drawable, x, y,
                                            width, height, ~0u),
                           xcb_get_image_reply);
        }
    }

    const Rect& area() const noexcept { return area_; }

    // `bytes` of pixels, or none; how an error is taken is the caller's `take`.
    template <class Take>
    Pixels read(const Connection& connection, std::size_t bytes, Take take) {
        Pixels pixels;
        if (shared_) {
            auto reply = take(connection, shared_->answer());
            if (reply && reply->size >= bytes) pixels.data = segment_->data();
            return pixels;
        }
        pixels.image = take(connection, plain_->answer());
        if (pixels.image &&
            static_cast<std::size_t>(xcb_get_image_data_length(pixels.image.get())) >= bytes)
            pixels.data = xcb_get_image_data(pixels.image.get());
        return pixels;
    }

private:
    Rect area_;
    std::optional<SharedImageReply> shared_;
    std::optional<ImageReply> plain_;
    const SharedMemory* segment_ = nullptr;
};

// How an image's error is taken: as about the window itself, or as a wrong guess.
constexpr auto kExpect = [](const Connection& connection, auto answer) {
    return expect(connection, std::move(answer));
};
constexpr auto kTolerate = [](const Connection& connection, auto answer) {
    return tolerate(connection, std::move(answer));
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
    if (!pixels.data) return black(width, height);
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

// Reads `rect` from a source whose place and format are known: one round trip.
core::Screenshot capture(Connection& connection, const Source& source, const Rect& rect) {
    Rect area = intersection(rect, source.bounds);
    if (source.drawable == XCB_NONE || is_empty(area))
        return black(static_cast<std::size_t>(rect.right - rect.left),
                     static_cast<std::size_t>(rect.bottom - rect.top));
    auto format = format_of(connection, source);
    ImageRequest image(connection, source, area);
    return convert(format, image.read(connection, bytes_of(format, area), kExpect), rect, area);
}

Source root_source(const Connection& connection) {
    const auto& screen = connection.screen();
    return {connection.root(), Rect{0, 0, screen.width_in_pixels, screen.height_in_pixels},
            screen.root_depth, screen.root_visual};
}

// The frame's image with everything about the frame asked in the same batch. `guess` is
// where the frame's pixmap is expected on the root (its right and bottom may be
// unbounded); the image of the guessed area comes in the same round trip, and is read
// again only when the frame turns out to lie elsewhere. `climb` asks whether `frame` is a
// child of the root; when it is not, the frame above it is captured instead.
core::Screenshot capture_frame(Connection& connection, const Rect& rect,
                               xcb_window_t frame, const Rect& guess, bool climb) {
    std::optional<TreeRequest> tree;
    if (climb) tree.emplace(query_tree(connection, frame));
    auto attributes_request = get_attributes(connection, frame);
    auto geometry_request = get_geometry(connection, frame);
    NamedPixmap pixmap(connection, frame);
    Rect guessed_area = intersection(rect, guess);
    std::optional<ImageRequest> image;
    if (!is_empty(guessed_area)) image.emplace(connection, Source{pixmap.id(), guess}, guessed_area);
    if (tree) {
        auto reply = expect(connection, tree->answer());
        if (!reply) throw_gone();
        if (reply->parent != connection.root() && reply->parent != XCB_NONE) {
            auto top = climb_to_top_level(connection, reply->parent);
            if (!top) throw_gone();
            return capture_frame(connection, rect, top->window, {0, 0, 0, 0}, false);
        }
    }
    auto attributes = expect(connection, attributes_request.answer());
    auto geometry = expect(connection, geometry_request.answer());
    if (!attributes || !geometry) throw_gone();
    bool named = pixmap.named();
    connection.check();
    if (!named) return capture(connection, Source{}, rect);
    // The frame is a child of the root: its corner is the border's, in root coordinates.
    std::int64_t border = geometry->border_width;
    Source source{pixmap.id(),
                  Rect{geometry->x, geometry->y, geometry->x + geometry->width + 2 * border,
                       geometry->y + geometry->height + 2 * border},
                  geometry->depth, attributes->visual};
    Rect area = intersection(rect, source.bounds);
    if (!image || is_empty(area) || !same(area, image->area()) || source.bounds.left != guess.left ||
        source.bounds.top != guess.top)
        return capture(connection, source, rect);
    auto format = format_of(connection, source);
    auto pixels = image->read(connection, bytes_of(format, area), kTolerate);
    if (!pixels.data) return capture(connection, source, rect);
    return convert(format, pixels, rect, area);
}

}  // namespace

CaptureTarget locate_for_capture(Connection& connection, xcb_window_t window, FrameCache& frames) {
    connection.check();
    auto gate = get_attributes(connection, window);
    WmProbe wm(connection);
    OuterRectQuery outer(connection, window, frames);
    std::optional<TreeRequest> tree;
    if (connection.extensions().composite) tree.emplace(query_tree(connection, window));
    auto attributes = expect(connection, gate.answer());
    if (!attributes) throw_gone();
    CaptureTarget target;
    target.window = window;
    target.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    target.rect = outer.read(connection, wm.read().active);
    target.border_box = outer.border_box();
    target.parent_origin = outer.parent_origin();
    if (tree) {
        auto reply = expect(connection, tree->answer());
        if (!reply) throw_gone();
        target.parent = reply->parent;
    }
    return target;
}

core::Screenshot capture_window(Connection& connection, const CaptureTarget& target) {
    const Rect& rect = target.rect;
    // An empty rectangle raises InvalidSizeException, as get_size does.
    [[maybe_unused]] core::Size size(to_int(rect.right - rect.left), to_int(rect.bottom - rect.top));
    if (!connection.extensions().composite) return capture(connection, root_source(connection), rect);
    connection.redirect_windows();
    if (target.parent == connection.root() || target.parent == XCB_NONE)
        return capture_frame(connection, rect, target.window, target.border_box, false);
    // NOTE: window managers give their frames no border of their own, so the frame's
    // pixmap is guessed to start at its inside corner; the frame's geometry, read in the
    // same batch, confirms it or sends the image request again.
    const Rect& origin = target.parent_origin;
    return capture_frame(connection, rect, target.parent,
                         {origin.left, origin.top, kUnbounded, kUnbounded}, true);
}

}  // namespace velvane::x11
