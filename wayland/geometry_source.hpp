// Where a compositor tells more than the protocols: window geometry, processes, focus order.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "wayland/display.hpp"
#include "wayland/toplevels.hpp"

namespace velvane::wayland {

struct Rectangle {
    int x, y, width, height;
};

// A window on the desktop: its frame (decoration included) and the client's content inside
// it, both in desktop coordinates.
struct Placement {
    Rectangle frame;
    Rectangle content;
};

// Where a window shows on an output, and whether the source knows it to be shown whole.
struct Exposure {
    Placement placement;
    std::string output;  // the output's name
    Rectangle output_area;
    std::string hidden;  // why it is not shown whole there, as a clause; empty when it is
};

// What a source tells of a window's state and class, in its own words.
struct Facts {
    bool focused = false, minimized = false, maximized = false;
    std::string class_name;  // empty where the source gives none
};

// A compositor's own channel for what no Wayland protocol gives clients. Each call names the
// window by its Toplevel (its identifier is ext-foreign-toplevel-list's).
class GeometrySource {
public:
    virtual ~GeometrySource() = default;

    // The window's placement; none when the source does not know the window.
    virtual std::optional<Placement> placement(const Toplevel& toplevel) = 0;
    // The owning process, 0 when the source cannot tell.
    virtual int process_id(const Toplevel& toplevel) = 0;
    // Puts the frame's top-left corner at `corner`, and gives the frame `size`.
    virtual void move(const Toplevel& toplevel, core::Point corner) = 0;
    virtual void resize(const Toplevel& toplevel, core::Size size) = 0;
    // Focus and close through the source; false when it has no better way than the protocol.
    virtual bool focus(const Toplevel&) { return false; }
    virtual bool kill(const Toplevel&) { return false; }
    // The window's state and class; none when the source does not know the window or tells
    // no such thing.
    virtual std::optional<Facts> facts(const Toplevel&) { return std::nullopt; }
    // The foreign-toplevel identifier of the window that has the keyboard focus ("" when none
    // has); none when the source does not tell.
    virtual std::optional<std::string> focused() { return std::nullopt; }
    // Takes the window out of the fullscreen state; false when the source has no way to.
    virtual bool leave_fullscreen(const Toplevel&) { return false; }
    // Where the window shows; none when the source does not know the window or cannot tell.
    virtual std::optional<Exposure> exposure(const Toplevel&) { return std::nullopt; }
    // The compositor's name and version as the source tells them ("sway 1.10.1"), "" where it
    // does not: refusals that depend on the release name it.
    virtual std::string release() const { return ""; }
    // Sorts the windows top-most first where the source knows the order; else leaves them.
    virtual void order(std::vector<std::shared_ptr<Toplevel>>&) {}
};

// The source for the compositor at the other end of `display`, or none.
std::unique_ptr<GeometrySource> geometry_source_for(const Display& display);

}  // namespace velvane::wayland
