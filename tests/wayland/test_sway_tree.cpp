// Reading sway's get_tree: the views in focus order, their frames, and malformed trees refused.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "wayland/sway_tree.hpp"
#include "sway_tree_samples.hpp"

namespace velvane::wayland {

// Failures show a rectangle as WIDTHxHEIGHT+X+Y.
void PrintTo(const SwayRect& rect, std::ostream* out) {
    *out << rect.width << "x" << rect.height << "+" << rect.x << "+" << rect.y;
}

namespace {

using nlohmann::json;
using testing_support::container;
using testing_support::view;

// Reduces views to their container ids, so that an order can be compared as a plain list.
std::vector<std::int64_t> ids(const std::vector<SwayView>& views) {
    std::vector<std::int64_t> found;
    for (const SwayView& view : views) found.push_back(view.con_id);
    return found;
}

// The layout order differs from the focus order at all three levels, so a walk that ignored the
// focus lists would give another result.
TEST(SwayTree, ViewsFollowEachContainersFocusListDepthFirst) {
    // Workspace 10 was focused last; inside it the floating view 13, then 11; the split 14
    // keeps 16 before 15.
    json split = container(14, {view(15, "c", 0, 0), view(16, "d", 0, 0)}, {16, 15});
    // The floating view 13 sits in a separate list from 11 and 14, yet the focus list ranks all
    // three together.
    json first = container(10, {view(11, "a", 0, 0), split}, {13, 11, 14}, {view(13, "f", 5, 5, true)});
    json second = container(20, {view(21, "e", 0, 0)}, {21});
    // Workspace 20 comes first in the layout but second in focus, so 21 ends up last in the
    // expected order.
    json tree = container(1, {second, first}, {10, 20});
    EXPECT_EQ(ids(views_in_focus_order(tree)), (std::vector<std::int64_t>{13, 11, 16, 15, 21}));
}

TEST(SwayTree, ChildrenMissingFromTheFocusListFollowInLayoutOrder) {
    // Only 4 is in the focus list; 2 and 3 are still reported, after it and in the order of the
    // nodes.
    json tree = container(1, {view(2, "a", 0, 0), view(3, "b", 0, 0), view(4, "c", 0, 0)}, {4});
    EXPECT_EQ(ids(views_in_focus_order(tree)), (std::vector<std::int64_t>{4, 2, 3}));
}

TEST(SwayTree, TheFrameAddsTheTitleBarAboveTheRect) {
    json node = view(7, "t", 100, 124, true);
    node["focused"] = true;
    // The focus list is empty, so this also shows that a floating view is found without being
    // listed there.
    SwayView read = views_in_focus_order(container(1, {}, {}, {node})).at(0);
    // The rect starts at y 124 and the title bar is 24 high, so the frame starts at 124 - 24 = 100
    // and is 200 + 24 = 224 high.
    EXPECT_EQ(read.frame, (SwayRect{100, 100, 300, 224}));
    // The content is window_rect shifted by the rect's origin: x is 100 + 2 and y is 124 + 0, with
    // the size 296 by 198 taken as it is.
    EXPECT_EQ(read.content, (SwayRect{102, 124, 296, 198}));
    EXPECT_TRUE(read.floating);
    EXPECT_TRUE(read.focused);
    EXPECT_EQ(read.pid, 1007);
    EXPECT_EQ(read.title, "t");
    EXPECT_EQ(read.shell, "xdg_shell");
    EXPECT_EQ(read.foreign_toplevel_identifier, "ft-7");
}

TEST(SwayTree, AnXwaylandViewIsNamedByItsClassAndMayLackFields) {
    json node = view(7, "t", 0, 0);
    // With a null app_id the class from window_properties takes its place; a null name and an
    // absent identifier both read as empty strings instead of being refused.
    node["app_id"] = nullptr;
    node["name"] = nullptr;
    node["shell"] = "xwayland";
    node["window_properties"] = {{"class", "XTerm"}, {"instance", "xterm"}};
    node.erase("foreign_toplevel_identifier");
    SwayView read = views_in_focus_order(container(1, {node}, {7})).at(0);
    EXPECT_EQ(read.app_id, "XTerm");
    EXPECT_EQ(read.title, "");
    EXPECT_EQ(read.foreign_toplevel_identifier, "");
}

// A tree with one defect, and a fragment of the error text that must name it.
struct Malformed {
    const char* name;
    json tree;
    const char* message;
};

// Builds a valid tree of one container holding view 2, then overwrites the single value at the
// JSON pointer. As the rest stays valid, the error can be put down to that value. Passing nullptr
// stores a JSON null; it does not remove the key.
json with(const char* pointer, json value) {
    // NOTE: built step by step: GCC 16 warns (-Wfree-nonheap-object) about the one-line form.
    std::vector<json> nodes(1, view(2, "a", 0, 0));
    json tree = container(1, nodes, std::vector<int>(1, 2));
    tree[json::json_pointer(pointer)] = std::move(value);
    return tree;
}

// Wraps one leaf view in depth containers, numbered from 2 upwards since the leaf has id 1. The
// focus lists are empty, so the leaf is reached by layout order alone.
json nested(int depth) {
    json tree = view(1, "leaf", 0, 0);
    for (int level = 0; level < depth; ++level) tree = container(level + 2, {tree}, {});
    return tree;
}

class SwayTreeMalformed : public testing::TestWithParam<Malformed> {};

TEST_P(SwayTreeMalformed, IsRefusedWithTheFieldNamed) {
    try {
        // The result is dropped, as only the exception matters here.
        views_in_focus_order(GetParam().tree);
        FAIL() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
}

// Several rows hold values that are valid alone and overflow only when combined. A title bar
// height of 2147483647 fits an int, but adding the rect's 200 does not; likewise an x of
// 2147483647 fails once window_rect's 2 is added. The pid is the largest unsigned 64-bit number,
// which a signed 64-bit integer cannot hold. NoRect and FocusedMissing put null in place of the
// field.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwayTreeMalformed,
    testing::Values(
        Malformed{"NotAnObject", json::array(), "the tree is not an object"},
        Malformed{"NodesNotAList", with("/nodes", "x"), "\"nodes\" is not an array"},
        Malformed{"NodeNotAnObject", with("/nodes/0", 5), "an entry of \"nodes\" is not a node"},
        Malformed{"FocusNotAList", with("/focus", 2), "\"focus\" is not an array"},
        Malformed{"NoRect", with("/nodes/0/rect", nullptr), "\"rect\" is not an object"},
        Malformed{"WidthAString", with("/nodes/0/rect/width", "300"), "\"width\" is not an integer"},
        Malformed{"WidthBeyondInt", with("/nodes/0/rect/width", 1LL << 40), "\"width\" is out of range"},
        Malformed{"NegativeHeight", with("/nodes/0/deco_rect/height", -1), "\"deco_rect\" is negative"},
        Malformed{"FrameBeyondInt", with("/nodes/0/deco_rect/height", 2147483647), "the frame is out of range"},
        Malformed{"ContentBeyondInt", with("/nodes/0/rect/x", 2147483647), "the content is out of range"},
        Malformed{"PidBeyondAnyPid", with("/nodes/0/pid", 18446744073709551615ULL), "\"pid\" is out of range"},
        Malformed{"IdNegative", with("/nodes/0/id", -3), "\"id\" is out of range"},
        Malformed{"TitleANumber", with("/nodes/0/name", 3), "\"name\" is not a string"},
        Malformed{"FocusedMissing", with("/nodes/0/focused", nullptr), "\"focused\" is not a boolean"},
        Malformed{"NestedTooDeep", nested(100), "nested deeper than"}),
    [](const testing::TestParamInfo<Malformed>& info) { return info.param.name; });

}  // namespace
}  // namespace velvane::wayland
