// What covers a view in sway's tree (floating views above tiled ones, in their order, fullscreen
// above all) and whether it lies on its output, read from a tree as sway writes it: the
// capture through wlr-screencopy copies a window's part of the output only where it is its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sway_tree_samples.hpp"
#include "wayland/sway_cover.hpp"
#include "wayland/sway_tree.hpp"

namespace velvane::wayland {
namespace {

using namespace testing_support;

json shown(json view, bool visible = true, int fullscreen = 0) {
    view["visible"] = visible;
    view["fullscreen_mode"] = fullscreen;
    return view;
}

json output_with(json workspace) {
    return {{"id", 1}, {"type", "root"}, {"name", "root"}, {"focused", false},
            {"rect", {{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 1024}}},
            {"nodes", {{{"id", 2}, {"type", "output"}, {"name", "HEADLESS-1"}, {"focused", false},
                        {"rect", {{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 1024}}},
                        {"nodes", {workspace}}}}}};
}

std::string hidden(const std::vector<SwayView>& views, const std::string& title) {
    for (const SwayView& view : views)
        if (view.title == title) return why_hidden(view, views);
    ADD_FAILURE() << "no view " << title;
    return "";
}

const std::string kCovered = "another window covers part of it";
const std::string kOff = "it is not wholly on one output";

TEST(SwayCover, FloatingViewsCoverTiledOnesAndEachOtherInTheirOrder) {
    json workspace = container(3, {shown(view(10, "left", 0, 25)), shown(view(11, "right", 900, 25)),
                                   shown(view(12, "behind a tab", 0, 25), false)},
                               {10, 11, 12},
                               {shown(view(20, "lower", 100, 100, true)),
                                shown(view(21, "upper", 150, 150, true)),
                                shown(view(22, "off", 1100, 100, true))});
    auto views = views_in_focus_order(output_with(workspace));
    ASSERT_EQ(views.size(), 6u);
    EXPECT_EQ(hidden(views, "left"), kCovered);    // under "lower" and "upper"
    EXPECT_EQ(hidden(views, "right"), kCovered);   // under "off"
    EXPECT_EQ(hidden(views, "lower"), kCovered);   // under "upper", later in the list
    EXPECT_EQ(hidden(views, "upper"), "");
    EXPECT_EQ(hidden(views, "off"), kOff);
    EXPECT_EQ(hidden(views, "behind a tab").rfind("sway does not show it now", 0), 0u);
}

TEST(SwayCover, AFullscreenViewIsCoveredByNoneAndCoversTheRest) {
    json workspace = container(3, {shown(view(10, "full", 0, 25), true, 1), shown(view(11, "tiled", 640, 25))},
                               {10, 11}, {shown(view(20, "floating", 100, 100, true))});
    auto views = views_in_focus_order(output_with(workspace));
    EXPECT_EQ(hidden(views, "full"), "");
    EXPECT_EQ(hidden(views, "floating"), kCovered);
}

}  // namespace
}  // namespace velvane::wayland
