// sway as the geometry source, over a stand-in for its socket: what it remembers of the windows
// follows sway's tree, so a finder kept for a long time does not grow with every window it met;
// and an IPC that fails because sway has gone is told as the lost Wayland connection.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_sway.hpp"
#include "core/exceptions.hpp"
#include "headless_sway.hpp"
#include "sway_tree_samples.hpp"
#include "wayland/compositor_socket.hpp"
#include "wayland/display.hpp"
#include "wayland/sway_geometry.hpp"

namespace velvane::wayland {
namespace {

using namespace testing_support;

constexpr std::uint32_t kTree = 4;

std::shared_ptr<Toplevel> listed(const char* identifier) {
    auto toplevel = std::make_shared<Toplevel>();
    toplevel->identifier = identifier;
    return toplevel;
}

TEST(SwayGeometry, RemembersOnlyTheWindowsSwayStillHas) {
    std::vector<Answer> script;
    for (std::vector<int> ids : {std::vector<int>{12, 11}, std::vector<int>{12}}) {
        std::vector<json> views;
        for (int id : ids) views.push_back(view(id, "v", 0, 0));
        script.push_back({frame(kTree, container(1, views, ids).dump()), After::keep});
    }
    FakeSway sway(std::move(script));
    SwayGeometry geometry(std::make_unique<SwayIpc>(sway.path(), std::chrono::milliseconds(300)));

    auto first = listed("ft-11"), second = listed("ft-12");
    EXPECT_EQ(geometry.process_id(*first), 1011);
    EXPECT_EQ(geometry.process_id(*second), 1012);  // remembered: no second get_tree
    EXPECT_EQ(geometry.remembered(), 2u);

    // The next listing no longer has the first window: it is forgotten.
    std::vector<std::shared_ptr<Toplevel>> windows{first, second};
    geometry.order(windows);
    EXPECT_EQ(windows.front(), second);
    EXPECT_EQ(geometry.remembered(), 1u);
}

// Which view sway's tree says has the focus: its identifier; "" where sway focuses no view
// (an empty workspace); nothing where the focused view has no identifier, which would
// otherwise read as no focus at all.
struct FocusCase {
    const char* name;
    int focused_view;  // 0: none
    bool with_identifier;
    std::optional<std::string> expected;
};

class SwayGeometryFocus : public testing::TestWithParam<FocusCase> {};

TEST_P(SwayGeometryFocus, TellsTheFocusedViewOrSaysItCannot) {
    std::vector<json> views;
    for (int id : {11, 12}) {
        json v = view(id, "v", 0, 0);
        v["focused"] = id == GetParam().focused_view;
        if (!GetParam().with_identifier) v.erase("foreign_toplevel_identifier");
        views.push_back(v);
    }
    FakeSway sway({{frame(kTree, container(1, views, {12, 11}).dump()), After::keep}});
    SwayGeometry geometry(std::make_unique<SwayIpc>(sway.path(), std::chrono::milliseconds(300)));
    EXPECT_EQ(geometry.focused(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, SwayGeometryFocus,
    testing::Values(FocusCase{"OlderView", 11, true, "ft-11"},
                    FocusCase{"NoView", 0, true, ""},
                    FocusCase{"ViewWithoutIdentifier", 12, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SwayGeometry, TellsAnXWaylandViewsClassAndFocus) {
    json xterm = view(11, "x", 0, 0);
    xterm["shell"] = "xwayland";
    xterm["app_id"] = nullptr;
    xterm["window_properties"] = {{"class", "XTerm"}, {"instance", "xterm"}};
    xterm["focused"] = true;
    const Answer tree{frame(kTree, container(1, {xterm}, {11}).dump()), After::keep};
    FakeSway sway({tree, tree});
    SwayGeometry geometry(std::make_unique<SwayIpc>(sway.path(), std::chrono::milliseconds(300)));
    auto facts = geometry.facts(*listed("ft-11"));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->class_name, "XTerm");
    EXPECT_TRUE(facts->focused);
    EXPECT_FALSE(facts->minimized || facts->maximized);
    EXPECT_FALSE(geometry.facts(*listed("ft-99")));  // a window sway does not have
}

// sway 1.10 and 1.7 name no identifier in their tree: a window is the one view that carries its
// title and app id, as ext-foreign-toplevel-list (1.10) or wlr-foreign-toplevel-management
// alone (1.7, whose windows are unlisted) announce them; where two views carry them, neither,
// and what needs the view is refused.
struct NamedCase {
    const char* name;
    bool listed;
    const char* title;
    const char* app_id;
    int expected_pid;  // 0: no view
};

class SwayGeometryOlderTree : public testing::TestWithParam<NamedCase> {};

TEST_P(SwayGeometryOlderTree, PairsTheOneViewWithTheWindowsTitleAndAppId) {
    const NamedCase& c = GetParam();
    std::vector<json> views{older_view(5, "shell", 0), older_view(6, "shell", 640, true),
                            older_view(7, "twin", 0), older_view(8, "twin", 640)};
    const Answer tree{frame(kTree, container(1, views, {8, 7, 6, 5}).dump()), After::keep};
    FakeSway sway({tree, tree});
    SwayGeometry geometry(std::make_unique<SwayIpc>(sway.path(), std::chrono::milliseconds(300)));
    auto toplevel = std::make_shared<Toplevel>();
    if (c.listed) {
        toplevel->identifier = "ft-1";
        toplevel->title = c.title;
        toplevel->app_id = c.app_id;
    } else {
        toplevel->listed = false;
        toplevel->managed = std::make_shared<Managed>();
        toplevel->managed->title = c.title;
        toplevel->managed->app_id = c.app_id;
    }
    EXPECT_EQ(geometry.process_id(*toplevel), c.expected_pid);
    auto placement = geometry.placement(*toplevel);
    ASSERT_EQ(placement.has_value(), c.expected_pid != 0);
    if (placement) {
        EXPECT_EQ(placement->frame.x, c.expected_pid == 1006 ? 640 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, SwayGeometryOlderTree,
    testing::Values(NamedCase{"ListedWaylandView", true, "shell", "foot", 1005},
                    // sway's list gives an XWayland view no app id; its management, the class.
                    NamedCase{"ListedXWaylandView", true, "shell", "", 1006},
                    NamedCase{"ManagedXWaylandView", false, "shell", "XTerm", 1006},
                    NamedCase{"ManagedWaylandView", false, "shell", "foot", 1005},
                    NamedCase{"NoSuchView", true, "shell", "gtk", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SwayGeometryOlderTree, RefusesATwinNamingTheRelease) {
    std::vector<json> views{older_view(7, "twin", 0), older_view(8, "twin", 640)};
    const Answer tree{frame(kTree, container(1, views, {8, 7}).dump()), After::keep};
    FakeSway sway({tree, tree, tree});
    SwayGeometry geometry(std::make_unique<SwayIpc>(sway.path(), std::chrono::milliseconds(300)),
                          nullptr, "1.10.1");
    auto twin = listed("ft-1");
    twin->title = "twin";
    twin->app_id = "foot";
    EXPECT_EQ(geometry.process_id(*twin), 0);
    EXPECT_THROW(geometry.placement(*twin), core::exceptions::PermissionDeniedException);
    try {
        geometry.move(*twin, core::Point(0, 0));
        ADD_FAILURE() << "the move of a twin raised nothing";
    } catch (const core::exceptions::PermissionDeniedException& refused) {
        EXPECT_STREQ(refused.what(),
                     "velvane cannot tell for sure which of sway's views is this window: another "
                     "window has its title and app id, and sway 1.10.1 names no window's "
                     "foreign-toplevel identifier in its tree, so velvane will not move it there");
    }
}

// A real sway speaks Wayland; a stand-in for its IPC cuts its reply short, as a sway that
// dies mid-reply does. Whether sway is still there decides what the move raises.
struct IpcCut {
    bool sway_gone;
    const char* message_begins;
};

class SwayGeometryWhenTheIpcFails : public testing::TestWithParam<IpcCut> {};

TEST_P(SwayGeometryWhenTheIpcFails, SaysWhetherSwayHasGone) {
    VELVANE_NEED("sway");
    HeadlessSway sway;
    ASSERT_TRUE(::velvane::testing_support::eventually([&] { return !sway.wayland_display().empty(); }))
        << "sway offered no Wayland socket";
    setenv("XDG_RUNTIME_DIR", sway.runtime().c_str(), 1);
    setenv("WAYLAND_DISPLAY", sway.wayland_display().c_str(), 1);
    unsetenv("WAYLAND_SOCKET");
    Display display(CompositorSocket::connect(kAnswerTimeout));
    display.roundtrip();

    FakeSway cut({{frame(kTree, "[{\"id\": 1", 4096), After::close}});
    SwayGeometry geometry(std::make_unique<SwayIpc>(cut.path(), std::chrono::milliseconds(300)),
                          &display);
    if (GetParam().sway_gone) sway.end();
    auto call = display.call();
    try {
        geometry.move(*listed("ft-1"), core::Point(0, 0));
        ADD_FAILURE() << "the move raised nothing";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind(GetParam().message_begins, 0), 0u) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cut, SwayGeometryWhenTheIpcFails,
    testing::Values(IpcCut{true, "velvane lost its connection to the Wayland compositor sway: "},
                    IpcCut{false, "sway's IPC socket "}),
    [](const testing::TestParamInfo<IpcCut>& info) {
        return std::string(info.param.sway_gone ? "SwayGone" : "SwayStillThere");
    });

}  // namespace
}  // namespace velvane::wayland
