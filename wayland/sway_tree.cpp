// Reads sway's get_tree answer into views; every field is checked for its type and range.
#include "wayland/sway_tree.hpp"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace velvane::wayland {
namespace {

using nlohmann::json;

// sway's layout is a few levels deep; a deeper reply is not sway's.
constexpr int kMaxDepth = 64;

[[noreturn]] void malformed(const std::string& why) {
    throw std::runtime_error("sway's get_tree reply is malformed: " + why);
}

const json& member(const json& node, const char* name) {
    auto found = node.find(name);
    if (found == node.end()) malformed(std::string("a node has no \"") + name + "\"");
    return *found;
}

std::int64_t integer(const json& value, const char* name, std::int64_t low, std::int64_t high) {
    if (!value.is_number_integer()) malformed(std::string("\"") + name + "\" is not an integer");
    // An unsigned value beyond int64 would wrap if read as signed.
    bool in_range = value.is_number_unsigned()
                        ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(high)
                        : value.get<std::int64_t>() >= low && value.get<std::int64_t>() <= high;
    if (!in_range) malformed(std::string("\"") + name + "\" is out of range: " + value.dump());
    return value.get<std::int64_t>();
}

int coordinate(const json& rect, const char* name) {
    return static_cast<int>(integer(member(rect, name), name, std::numeric_limits<int>::min(),
                                    std::numeric_limits<int>::max()));
}

SwayRect rect_of(const json& node, const char* name) {
    const json& rect = member(node, name);
    if (!rect.is_object()) malformed(std::string("\"") + name + "\" is not an object");
    SwayRect box{coordinate(rect, "x"), coordinate(rect, "y"), coordinate(rect, "width"),
                 coordinate(rect, "height")};
    if (box.width < 0 || box.height < 0) malformed(std::string("\"") + name + "\" is negative");
    return box;
}

// a + b, refused when it leaves int: such a frame or content is not sway's.
int sum(int a, int b, const char* what) {
    const std::int64_t total = std::int64_t{a} + b;
    if (total < std::numeric_limits<int>::min() || total > std::numeric_limits<int>::max()) {
        malformed(std::string("the ") + what + " is out of range");
    }
    return static_cast<int>(total);
}

// A string field that sway may leave out or set to null.
std::string text(const json& node, const char* name) {
    auto found = node.find(name);
    if (found == node.end() || found->is_null()) return "";
    if (!found->is_string()) malformed(std::string("\"") + name + "\" is not a string");
    return found->get<std::string>();
}

// A flag that older trees or made-up ones may leave out.
bool optional_flag(const json& node, const char* name) {
    auto found = node.find(name);
    if (found == node.end() || found->is_null()) return false;
    if (!found->is_boolean()) malformed(std::string("\"") + name + "\" is not a boolean");
    return found->get<bool>();
}

bool flag(const json& node, const char* name) {
    const json& value = member(node, name);
    if (!value.is_boolean()) malformed(std::string("\"") + name + "\" is not a boolean");
    return value.get<bool>();
}

std::string xwayland_class(const json& node) {
    auto properties = node.find("window_properties");
    if (properties == node.end() || !properties->is_object()) return "";
    return text(*properties, "class");
}

// Where a node sits: the output and workspace above it, and the floating container it is in.
struct Context {
    std::string output;
    SwayRect output_rect;
    std::int64_t workspace = 0;
    int stack = -1;
};

// NOTE: sway reports a container's "rect" without its title bar (as i3 does) and the title
// bar as "deco_rect" (placed relative to the workspace for a tiled view, in layout coordinates
// for a floating one: only its height is used); "window_rect" is the content relative to
// "rect". Measured under sway 1.12 against its own output: a floating foot moved to (100, 50)
// shows its title bar's corner at (100, 50) and its content at (102, 75).
SwayView view_of(const json& node, const Context& context) {
    SwayView view;
    view.con_id = integer(member(node, "id"), "id", 0, std::numeric_limits<std::int64_t>::max());
    view.foreign_toplevel_identifier = text(node, "foreign_toplevel_identifier");
    auto pid = node.find("pid");
    if (pid != node.end() && !pid->is_null()) {
        view.pid = integer(*pid, "pid", 0, std::numeric_limits<std::int32_t>::max());
    }
    view.title = text(node, "name");
    view.shell = text(node, "shell");
    view.app_id = text(node, "app_id");
    if (view.app_id.empty()) view.app_id = xwayland_class(node);
    SwayRect rect = rect_of(node, "rect");
    SwayRect deco = rect_of(node, "deco_rect");
    SwayRect window = rect_of(node, "window_rect");
    view.frame = {rect.x, sum(rect.y, -deco.height, "frame"), rect.width,
                  sum(rect.height, deco.height, "frame")};
    view.content = {sum(rect.x, window.x, "content"), sum(rect.y, window.y, "content"),
                    window.width, window.height};
    view.floating = text(node, "type") == "floating_con";
    view.focused = flag(node, "focused");
    view.visible = optional_flag(node, "visible");
    auto fullscreen = node.find("fullscreen_mode");
    if (fullscreen != node.end() && !fullscreen->is_null())
        view.fullscreen = integer(*fullscreen, "fullscreen_mode", 0, 2) != 0;
    view.output = context.output;
    view.output_rect = context.output_rect;
    view.workspace = context.workspace;
    view.stack = context.stack;
    return view;
}

std::vector<const json*> children(const json& node) {
    std::vector<const json*> found;
    for (const char* list : {"nodes", "floating_nodes"}) {
        auto entries = node.find(list);
        if (entries == node.end()) continue;
        if (!entries->is_array()) malformed(std::string("\"") + list + "\" is not an array");
        for (const json& child : *entries) {
            if (!child.is_object()) malformed(std::string("an entry of \"") + list + "\" is not a node");
            found.push_back(&child);
        }
    }
    return found;
}

// The children in the order of the node's "focus" list; any it leaves out follow in layout order.
std::vector<const json*> in_focus_order(const json& node) {
    std::vector<const json*> rest = children(node);
    std::vector<const json*> ordered;
    auto focus = node.find("focus");
    if (focus != node.end() && !focus->is_array()) malformed("\"focus\" is not an array");
    if (focus != node.end()) {
        for (const json& id : *focus) {
            for (auto child = rest.begin(); child != rest.end(); ++child) {
                if ((**child).value("id", json()) == id) {
                    ordered.push_back(*child);
                    rest.erase(child);
                    break;
                }
            }
        }
    }
    ordered.insert(ordered.end(), rest.begin(), rest.end());
    return ordered;
}

// The place of `child` among the node's floating containers, or -1.
int floating_place(const json& node, const json* child) {
    auto floating = node.find("floating_nodes");
    if (floating == node.end() || !floating->is_array()) return -1;
    for (std::size_t i = 0; i < floating->size(); ++i)
        if (&(*floating)[i] == child) return static_cast<int>(i);
    return -1;
}

void collect(const json& node, int depth, std::vector<SwayView>& views, Context context) {
    if (depth > kMaxDepth) malformed("nodes nested deeper than " + std::to_string(kMaxDepth));
    const std::string type = text(node, "type");
    if (type == "output") {
        context.output = text(node, "name");
        context.output_rect = rect_of(node, "rect");
    } else if (type == "workspace") {
        context.workspace = integer(member(node, "id"), "id", 0, std::numeric_limits<std::int64_t>::max());
    }
    // Only a container that holds a client's window carries "shell".
    if (node.contains("shell")) views.push_back(view_of(node, context));
    for (const json* child : in_focus_order(node)) {
        Context inner = context;
        if (int place = floating_place(node, child); place >= 0) inner.stack = place;
        collect(*child, depth + 1, views, inner);
    }
}

}  // namespace

std::vector<SwayView> views_in_focus_order(const json& tree) {
    if (!tree.is_object()) malformed("the tree is not an object");
    std::vector<SwayView> views;
    collect(tree, 0, views, Context{});
    return views;
}

}  // namespace velvane::wayland
