// sway as the geometry source, over a stand-in for its socket: what it remembers of the windows
// follows sway's tree, so a finder kept for a long time does not grow with every window it met.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "fake_sway.hpp"
#include "sway_tree_samples.hpp"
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

}  // namespace
}  // namespace velvane::wayland
