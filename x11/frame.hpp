// The top-level frame a window manager put around a window: found by climbing the tree once,
// remembered, and read again with the window's own geometry in one batch of requests.
#pragma once

#include <cstdint>
#include <optional>

#include <xcb/xcb.h>

#include "x11/connection.hpp"
#include "x11/frame_cache.hpp"
#include "x11/hints.hpp"
#include "x11/rect.hpp"
#include "x11/requests.hpp"
#include "x11/wm.hpp"

namespace velvane::x11 {

// A child of the root: what a capture reads the pixels of.
struct TopLevel {
    xcb_window_t window = XCB_NONE;
    Rect box;  // with its border, root coordinates
    std::uint8_t depth = 0;
    xcb_visualid_t visual = 0;
};

// A child of the root's border box in root coordinates, from its geometry.
Rect root_child_box(const xcb_get_geometry_reply_t& geometry) noexcept;

// The child of the root that holds `from` (possibly `from` itself); one round trip per
// level. Empty when a level has gone on the way: the tree is changing. `from_parent`, when
// given, receives the parent of `from`.
std::optional<TopLevel> climb_to_top_level(const Connection& connection, xcb_window_t from,
                                           xcb_window_t* from_parent = nullptr);

// The window's frame: its frame-inclusive rectangle, the decoration around its inside and,
// when asked for, the top-level window that holds it, all from one batch with the window
// manager's check. The frame counts only while a window manager runs, since one that died
// leaves its _NET_FRAME_EXTENTS behind on windows it no longer frames, and only as far as
// the top-level frame really reaches around the window. The remembered frame is asked in
// the same batch; only when there is none, or it no longer holds the window, does read()
// climb (a round trip per level) and remember the answer.
class FrameQuery {
public:
    enum class Need {
        outer,      // the rectangle and decoration: the frame is looked for only when
                    // the window manager claims one
        top_level,  // also the top-level window, always; a vanished one raises
    };

    FrameQuery(Connection& connection, xcb_window_t window, FrameCache& frames,
               Need need = Need::outer);
    // Throws WindowDoesNotValidException when the window has gone and std::runtime_error
    // when the connection has broken. A shaded window's rectangle is its frame's: the
    // title bar the screen shows.
    Rect read(const Connection& connection);

    // After read(): what the window manager offers.
    const WmSupport& wm() const noexcept { return *wm_support_; }
    // After read(): what the rectangle adds on each side of the window's inside.
    const FrameExtents& decoration() const noexcept { return decoration_; }
    // After read() with Need::top_level.
    const TopLevel& top_level() const noexcept { return top_; }

private:
    // The remembered frame's requests, sent with the window's own.
    struct Remembered {
        KnownFrame known;
        std::optional<GeometryRequest> geometry;
        std::optional<TreeRequest> tree;
        std::optional<AttributesRequest> attributes;
    };

    std::optional<Rect> outer_frame_box(const Connection& connection,
                                        const xcb_get_geometry_reply_t& geometry,
                                        const Rect& window_box);
    void find_top_level(const Connection& connection, const xcb_get_geometry_reply_t& geometry);
    bool is_shaded(const Connection& connection) const;

    xcb_window_t window_;
    Need need_;
    FrameCache& frames_;
    WmProbe wm_;
    GeometryRequest geometry_;
    TranslateRequest origin_;
    PropertyRequest extents_;
    std::optional<TreeRequest> tree_;
    Remembered remembered_;
    const WmSupport* wm_support_ = nullptr;
    FrameExtents decoration_;
    TopLevel top_;
};

}  // namespace velvane::x11
