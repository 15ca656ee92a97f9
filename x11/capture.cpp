// Window capture: Composite's pixmap of the frame or the root window, read through MIT-SHM or GetImage.
#include "x11/capture.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <xcb/composite.h>
#include <xcb/shm.h>

#include "core/geometry.hpp"
#include "core/image.hpp"
#include "x11/pixels.hpp"
#include "x11/requests.hpp"
#include "x11/shm.hpp"

namespace velvane::x11 {
namespace {

// Below this many bytes one GetImage reply costs less than setting up a shared segment.
constexpr std::size_t kSharedMemoryThreshold = 256 * 1024;

// Something to read pixels from, placed on the root window.
struct Source {
    xcb_drawable_t drawable = XCB_NONE;
    Rect bounds;
    std::uint8_t depth = 0;
    xcb_visualid_t visual = 0;
};

// A pixmap named for a window's image, freed at the end of the capture.
class NamedPixmap {
public:
    explicit NamedPixmap(const Connection& connection)
        : connection_(connection), id_(xcb_generate_id(connection.get())) {}
    ~NamedPixmap() {
        if (named_) VoidRequest(connection_.get(), xcb_free_pixmap_checked(connection_.get(), id_));
    }
    NamedPixmap(const NamedPixmap&) = delete;
    NamedPixmap& operator=(const NamedPixmap&) = delete;

    xcb_pixmap_t id() const noexcept { return id_; }
    VoidRequest name(xcb_window_t window) {
        named_ = true;
        return VoidRequest(connection_.get(),
                           xcb_composite_name_window_pixmap_checked(connection_.get(), window, id_));
    }

private:
    const Connection& connection_;
    xcb_pixmap_t id_;
    bool named_ = false;
};

// The window's ancestor that is a child of the root: the frame around it, or itself.
xcb_window_t top_level_of(const Connection& connection, xcb_window_t window) {
    for (;;) {
        auto tree = expect(connection, query_tree(connection, window).answer());
        if (!tree) throw_gone();
        if (tree->parent == connection.root() || tree->parent == XCB_NONE) return window;
        window = tree->parent;
    }
}

Source root_source(const Connection& connection) {
    const auto& screen = connection.screen();
    return {connection.root(), Rect{0, 0, screen.width_in_pixels, screen.height_in_pixels},
            screen.root_depth, screen.root_visual};
}

// The frame's own image, or an empty source when it has none (it is not viewable).
Source frame_source(const Connection& connection, xcb_window_t frame, NamedPixmap& pixmap) {
    auto attributes_request = get_attributes(connection, frame);
    auto geometry_request = get_geometry(connection, frame);
    auto origin_request = translate_to_root(connection, frame);
    auto naming = pixmap.name(frame);
    auto attributes = expect(connection, attributes_request.answer());
    auto geometry = expect(connection, geometry_request.answer());
    auto origin = expect(connection, origin_request.answer());
    auto refused = naming.check();
    connection.check();
    if (!attributes || !geometry || !origin) throw_gone();
    if (refused) return {};
    // The pixmap holds the border too, so it starts at the border's outer corner.
    std::int64_t border = geometry->border_width;
    Rect bounds{origin->dst_x - border, origin->dst_y - border,
                origin->dst_x + geometry->width + border, origin->dst_y + geometry->height + border};
    return {pixmap.id(), bounds, geometry->depth, attributes->visual};
}

Rect intersection(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Pixels of one rectangle of a drawable, in the server's layout.
struct Pixels {
    Reply<xcb_get_image_reply_t> image;
    std::unique_ptr<SharedMemory> shared;
    const std::uint8_t* data = nullptr;
};

Pixels read_shared(const Connection& connection, const Source& source, const Rect& area,
                   std::size_t bytes) {
    Pixels pixels;
    pixels.shared = SharedMemory::attach(connection, bytes);
    if (!pixels.shared) return pixels;
    auto* c = connection.get();
    auto answer = request(c,
                          xcb_shm_get_image(c, source.drawable,
                                            static_cast<std::int16_t>(area.left - source.bounds.left),
                                            static_cast<std::int16_t>(area.top - source.bounds.top),
                                            static_cast<std::uint16_t>(area.right - area.left),
                                            static_cast<std::uint16_t>(area.bottom - area.top),
                                            ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, pixels.shared->segment(), 0),
                          xcb_shm_get_image_reply)
                      .answer();
    auto reply = expect(connection, std::move(answer));
    if (reply && reply->size >= bytes) pixels.data = pixels.shared->data();
    return pixels;
}

Pixels read_pixels(const Connection& connection, const Source& source, const Rect& area,
                   std::size_t bytes) {
    if (connection.extensions().shm && bytes >= kSharedMemoryThreshold) {
        auto shared = read_shared(connection, source, area, bytes);
        if (shared.data) return shared;
    }
    auto* c = connection.get();
    Pixels pixels;
    pixels.image = expect(
        connection,
        request(c,
                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, source.drawable,
                              static_cast<std::int16_t>(area.left - source.bounds.left),
                              static_cast<std::int16_t>(area.top - source.bounds.top),
                              static_cast<std::uint16_t>(area.right - area.left),
                              static_cast<std::uint16_t>(area.bottom - area.top), ~0u),
                xcb_get_image_reply)
            .answer());
    if (pixels.image && static_cast<std::size_t>(xcb_get_image_data_length(pixels.image.get())) >= bytes)
        pixels.data = xcb_get_image_data(pixels.image.get());
    return pixels;
}

pybind11::array_t<unsigned char> black(std::size_t width, std::size_t height) {
    std::vector<std::uint8_t> zeros(width * height * 4, 0);
    return core::rgb_image(zeros.data(), width, height);
}

pybind11::array_t<unsigned char> capture(const Connection& connection, const Source& source,
                                         const Rect& rect) {
    auto width = static_cast<std::size_t>(rect.right - rect.left);
    auto height = static_cast<std::size_t>(rect.bottom - rect.top);
    Rect area = intersection(rect, source.bounds);
    if (source.drawable == XCB_NONE || area.right <= area.left || area.bottom <= area.top)
        return black(width, height);
    auto format = pixel_format(connection.setup(), source.depth, source.visual);
    if (!format)
        throw std::runtime_error("velvane cannot read the pixels of a window of depth " +
                                 std::to_string(source.depth) + " drawn through a colour map");
    auto area_width = static_cast<std::size_t>(area.right - area.left);
    auto area_height = static_cast<std::size_t>(area.bottom - area.top);
    std::size_t stride = format->stride(area_width);
    Pixels pixels = read_pixels(connection, source, area, stride * area_height);
    if (!pixels.data) return black(width, height);
    if (format->is_bgrx() && area_width == width && area_height == height)
        return core::rgb_image(pixels.data, width, height);
    std::vector<std::uint8_t> bgrx(width * height * 4, 0);
    auto column = static_cast<std::size_t>(area.left - rect.left);
    auto first_row = static_cast<std::size_t>(area.top - rect.top);
    for (std::size_t row = 0; row < area_height; ++row)
        to_bgrx(*format, pixels.data + row * stride, area_width,
                bgrx.data() + ((first_row + row) * width + column) * 4);
    return core::rgb_image(bgrx.data(), width, height);
}

}  // namespace

pybind11::array_t<unsigned char> capture_window(Connection& connection, xcb_window_t window,
                                                const Rect& rect) {
    // An empty rectangle raises InvalidSizeException, as get_size does.
    [[maybe_unused]] core::Size size(to_int(rect.right - rect.left), to_int(rect.bottom - rect.top));
    if (!connection.extensions().composite) return capture(connection, root_source(connection), rect);
    connection.redirect_windows();
    NamedPixmap pixmap(connection);
    Source source = frame_source(connection, top_level_of(connection, window), pixmap);
    return capture(connection, source, rect);
}

}  // namespace velvane::x11
