// What the Win32 backend answers and does, as one table of cases run on two desktops: the
// simulated one in the Linux build and a real one (Wine's, in CI) in the Windows build. A
// case checks the desktop's own state through Win32 calls, never the backend's word alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/exceptions.hpp"
#include "core/screenshot.hpp"
#include "tests/windows/behaviour_desktop.hpp"
#include "tests/windows/window_cases.hpp"
#include "windows/finder.hpp"
#include "windows/window.hpp"

namespace velvane::windows::testing {
namespace {

using core::Point;
using core::Size;
using core::exceptions::WindowDoesNotValidException;

// Fixture for the cases on either desktop. The desktop is one shared object, so it is reset before
// and after each test: windows left by a failed test would otherwise show up in the next one's
// listing.
class Behaviour : public ::testing::Test {
protected:
    void SetUp() override { desk().reset(); }
    void TearDown() override { desk().reset(); }

    static BehaviourDesktop& desk() { return behaviour_desktop(); }

    // Everything but title and owner keeps the WindowSpec defaults, so windows opened this way lie
    // exactly on top of each other.
    static HWND open(std::u16string title, Owner owner = Owner::self) {
        WindowSpec spec;
        spec.title = std::move(title);
        spec.owner = owner;
        return desk().open(spec);
    }

    // Each call builds a new wrapper around the same handle. Tests that wrap a handle twice
    // therefore read the result from the desktop and not from anything the first wrapper
    // remembered.
    static std::shared_ptr<WindowWindows> wrap(HWND hwnd) {
        return std::make_shared<WindowWindows>(std::make_shared<HWND>(hwnd));
    }

    static RECT rect_of(HWND hwnd) {
        // Zeroed first, so a failed GetWindowRect gives an empty rectangle that matches no
        // expected corners.
        RECT rect{};
        GetWindowRect(hwnd, &rect);
        return rect;
    }

    // Titles of the listed windows that belong to the test, top first.
    static std::vector<std::string> listed_titles(const std::vector<DWORD>& owners) {
        std::vector<std::string> titles;
        for (const auto& window : FinderWindows().get_all_windows()) {
            // A real desktop also lists windows that the test did not open, so the listing is
            // narrowed to the given process ids.
            const auto owner = static_cast<DWORD>(*window->get_process_id());
            if (std::find(owners.begin(), owners.end(), owner) != owners.end())
                titles.push_back(*window->get_title());
        }
        return titles;
    }

    static std::vector<std::string> own_titles() { return listed_titles({desk().own_process_id()}); }
};

// Vectors compare with == and print their numbers when a check fails; a RECT does neither.
std::vector<LONG> corners(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// Flattens the corners to x, y pairs clockwise from the left top, so a corner returned in the
// wrong place fails the comparison.
std::vector<int> points(core::Window& window) {
    const auto quad = window.get_points();
    std::vector<int> result;
    for (const Point& point : {quad->get_left_top(), quad->get_right_top(),
                               quad->get_right_bottom(), quad->get_left_bottom()}) {
        result.push_back(point.get_x());
        result.push_back(point.get_y());
    }
    return result;
}

std::vector<int> size_of(const std::unique_ptr<Size>& size) {
    return {size->get_width(), size->get_height()};
}

std::vector<int> sides(const Track& track) {
    return {static_cast<int>(track.width), static_cast<int>(track.height)};
}

// NOTE: another process's new window may be raised when it is activated, a moment after it
// shows (Wine does so), so the listing is compared with the stacking order the desktop has
// at the same moment, and the test's own windows with the order they were opened in.
TEST_F(Behaviour, ListsVisibleWindowsTopFirstWithTheirOwnersUntitledIncluded) {
    // Opened from the bottom up: each new window goes on top of the earlier ones.
    const std::vector<std::pair<std::u16string, Owner>> opening{
        {u"bottom", Owner::self}, {u"middle", Owner::other_process}, {u"", Owner::self},
        {u"top", Owner::self}};
    std::map<HWND, std::string> titles;
    // Copies unit by unit from UTF-16 to char, which is right only because these titles are ASCII.
    for (const auto& [title, owner] : opening)
        titles[open(title, owner)] = std::string(title.begin(), title.end());
    // The map is keyed by handle, so the helper's window is searched by its title. The entry was
    // inserted just above, so the iterator can be dereferenced.
    HWND middle = std::find_if(titles.begin(), titles.end(),
                               [](const auto& entry) { return entry.second == "middle"; })->first;
    const DWORD helper = desk().helper_process_id(middle);
    // Reads the order afresh on each call and drops windows not opened here, such as those a real
    // desktop has of its own.
    auto stacked = [&] {
        std::vector<std::string> result;
        for (HWND hwnd : desk().stacking())
            if (titles.count(hwnd)) result.push_back(titles[hwnd]);
        return result;
    };
    std::vector<std::string> listed;
    EXPECT_TRUE(desk().settle_until([&] {
        // The stacking order is read before and after the listing. Only when both agree with it is
        // it certain that no window was raised in between and that the lists describe the same
        // moment.
        const auto before = stacked();
        listed = listed_titles({desk().own_process_id(), helper});
        return listed == before && listed == stacked();
    })) << "listed " << ::testing::PrintToString(listed) << ", stacked "
        << ::testing::PrintToString(stacked());
    // "middle" is missing because it belongs to the helper process, while the untitled window
    // keeps its place.
    EXPECT_EQ(own_titles(), (std::vector<std::string>{"top", "", "bottom"}));
    EXPECT_EQ(*wrap(middle)->get_process_id(), static_cast<int>(helper));
    const auto found = FinderWindows().get_window_by_title("middle");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found->get_process_id(), static_cast<int>(helper));
}

class Titles : public Behaviour, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(Titles, ComeBackAsUtf8FromThisAndAnotherProcess) {
    // The hung process reads no messages, so a title that had to be asked of the window itself
    // would not come back.
    for (Owner owner : {Owner::self, Owner::other_process, Owner::hung_process}) {
        HWND hwnd = open(GetParam().title, owner);
        EXPECT_EQ(*wrap(hwnd)->get_title(), GetParam().utf8) << "owner " << static_cast<int>(owner);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Titles, ::testing::ValuesIn(title_cases()),
                         [](const ::testing::TestParamInfo<TitleCase>& info) { return info.param.name; });

TEST_F(Behaviour, SizeCornersMoveAndResizeReadBackExactly) {
    WindowSpec spec;
    spec.rect = {130, 95, 130 + 300, 95 + 200};
    HWND hwnd = desk().open(spec);
    auto window = wrap(hwnd);
    EXPECT_EQ(size_of(window->get_size()), (std::vector<int>{300, 200}));
    // Right is 130 + 300 = 430 and bottom is 95 + 200 = 295.
    EXPECT_EQ(points(*window), (std::vector<int>{130, 95, 430, 95, 430, 295, 130, 295}));
    // Moving keeps the size: -40 + 300 = 260 and 60 + 200 = 260. The negative x is a valid
    // position, partly off the left edge.
    window->move(Point(-40, 60));
    EXPECT_EQ(corners(rect_of(hwnd)), (std::vector<LONG>{-40, 60, 260, 260}));
    // Resizing keeps the left top corner: -40 + 320 = 280 and 60 + 240 = 300.
    window->resize(Size(320, 240));
    EXPECT_EQ(corners(rect_of(hwnd)), (std::vector<LONG>{-40, 60, 280, 300}));
    EXPECT_EQ(points(*window), (std::vector<int>{-40, 60, 280, 60, 280, 300, -40, 300}));
}

class SizeLimits : public Behaviour, public ::testing::WithParamInterface<SizeLimitCase> {};

TEST_P(SizeLimits, ComeFromTheWindowOrFallBackWithinAboutASecond) {
    WindowSpec spec;
    spec.owner = GetParam().owner;
    spec.min_track = GetParam().min_track;
    spec.max_track = GetParam().max_track;
    // Opened before the clock starts, so the time a helper process needs to show its window is not
    // counted.
    auto window = wrap(desk().open(spec));
    // The measured span covers two queries, each of which may run into the bound with a hung
    // window, so the limit below is well above two seconds.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(size_of(window->get_min_size()), sides(GetParam().min_size));
    EXPECT_EQ(size_of(window->get_max_size()), sides(GetParam().max_size));
    // Not a speed goal: a hung window must not keep the caller much past the one-second bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(Owners, SizeLimits, ::testing::ValuesIn(size_limit_cases()),
                         [](const ::testing::TestParamInfo<SizeLimitCase>& info) {
                             return info.param.name;
                         });

TEST_F(Behaviour, ResizeStopsAtTheTrackSizesTheWindowAnswers) {
    WindowSpec spec;
    spec.min_track = Track{200, 150};
    spec.max_track = Track{500, 400};
    HWND hwnd = desk().open(spec);
    // 120 x 120 is under the minimum in both directions and becomes 200 x 150; 900 x 900 below is
    // over the maximum and becomes 500 x 400.
    wrap(hwnd)->resize(Size(120, 120));
    EXPECT_EQ(size_of(wrap(hwnd)->get_size()), (std::vector<int>{200, 150}));
    wrap(hwnd)->resize(Size(900, 900));
    EXPECT_EQ(size_of(wrap(hwnd)->get_size()), (std::vector<int>{500, 400}));
}

TEST_F(Behaviour, ResizeOfAWindowWithoutLimitsStopsAtTheSystemTrackSizes) {
    // No track sizes are given, and the system's own limits depend on the desktop, so the checks
    // only ask that the extreme requests were not taken literally.
    HWND hwnd = desk().open(WindowSpec{});
    wrap(hwnd)->resize(Size(1, 1));
    const auto small = size_of(wrap(hwnd)->get_size());
    EXPECT_GT(small[0], 1);
    EXPECT_GT(small[1], 1);
    wrap(hwnd)->resize(Size(100000, 100000));
    const auto large = size_of(wrap(hwnd)->get_size());
    EXPECT_LT(large[0], 100000);
    EXPECT_LT(large[1], 100000);
}

TEST_F(Behaviour, MinimiseParksTheWindowAndRestoreBringsItBack) {
    WindowSpec spec;
    HWND hwnd = desk().open(spec);
    wrap(hwnd)->set_minimize(true);
    EXPECT_TRUE(IsIconic(hwnd));
    const RECT parked = rect_of(hwnd);
    // Windows moves a minimised top-level window to (-32000, -32000), so its rectangle then says
    // nothing about where it will be restored.
    EXPECT_EQ((std::vector<LONG>{parked.left, parked.top}), (std::vector<LONG>{-32000, -32000}));
    wrap(hwnd)->set_minimize(false);
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_EQ(corners(rect_of(hwnd)), corners(spec.rect));
}

// A maximised window's sizing border lies outside the work area, on every side.
bool covers(const RECT& rect, const RECT& area) {
    // The comparisons are strict: a window that exactly fills the work area does not count as
    // maximised.
    return rect.left < area.left && rect.top < area.top && rect.right > area.right &&
           rect.bottom > area.bottom;
}

TEST_F(Behaviour, MaximiseCoversTheWorkAreaAndSurvivesAMinimise) {
    WindowSpec spec;
    HWND hwnd = desk().open(spec);
    auto window = wrap(hwnd);
    window->set_fullscreen(true);
    EXPECT_TRUE(covers(rect_of(hwnd), desk().work_area())) << "work area not covered";
    window->set_minimize(true);
    // Restoring must lead back to the maximised state and not to the normal rectangle, which only
    // the set_fullscreen(false) below brings back.
    window->set_minimize(false);
    EXPECT_TRUE(covers(rect_of(hwnd), desk().work_area())) << "restored from minimised";
    window->set_fullscreen(false);
    EXPECT_EQ(corners(rect_of(hwnd)), corners(spec.rect));
}

TEST_F(Behaviour, ForegroundRaisesAndActivatesBackgroundLowers) {
    HWND low = open(u"low");
    open(u"middle");
    HWND high = open(u"high");
    // From the top the order was high, middle, low. Raising low gives low, high, middle, and the
    // others keep their relative order.
    wrap(low)->to_foreground();
    EXPECT_EQ(desk().foreground(), low);
    EXPECT_EQ(own_titles(), (std::vector<std::string>{"low", "high", "middle"}));
    // Lowering high puts it under middle, and low must remain the foreground window.
    wrap(high)->to_background();
    EXPECT_EQ(own_titles(), (std::vector<std::string>{"low", "middle", "high"}));
    EXPECT_EQ(desk().foreground(), low);
}

TEST_F(Behaviour, CloseEndsTheWindowInThisAndAnotherProcess) {
    for (Owner owner : {Owner::self, Owner::other_process}) {
        HWND hwnd = open(u"closing", owner);
        auto window = wrap(hwnd);
        window->close();
        // Another process handles the close request in its own time, so the test polls until the
        // handle is gone.
        EXPECT_TRUE(desk().settle_until([&] { return !IsWindow(hwnd); }))
            << "owner " << static_cast<int>(owner);
        // is_valid answers false for a closed window, where the other methods raise.
        EXPECT_FALSE(*window->is_valid());
    }
}

TEST_F(Behaviour, HungWindowStaysAfterClose) {
    HWND hwnd = open(u"hung", Owner::hung_process);
    // The request is never read by the hung process, so the window and its handle must remain and
    // still count as valid.
    wrap(hwnd)->close();
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(*wrap(hwnd)->is_valid());
}

using Call = std::function<void(core::Window&)>;

TEST_F(Behaviour, EveryMethodOfADestroyedWindowRaises) {
    const std::vector<std::pair<const char*, Call>> calls{
        {"get_points", [](core::Window& w) { w.get_points(); }},
        {"get_title", [](core::Window& w) { w.get_title(); }},
        {"get_size", [](core::Window& w) { w.get_size(); }},
        {"get_process_id", [](core::Window& w) { w.get_process_id(); }},
        {"get_screenshot", [](core::Window& w) { w.get_screenshot(); }},
        {"get_max_size", [](core::Window& w) { w.get_max_size(); }},
        {"get_min_size", [](core::Window& w) { w.get_min_size(); }},
        {"set_minimize", [](core::Window& w) { w.set_minimize(true); }},
        {"set_fullscreen", [](core::Window& w) { w.set_fullscreen(true); }},
        {"resize", [](core::Window& w) { w.resize(Size(200, 200)); }},
        {"move", [](core::Window& w) { w.move(Point(5, 5)); }},
        {"close", [](core::Window& w) { w.close(); }},
        {"to_foreground", [](core::Window& w) { w.to_foreground(); }},
        {"to_background", [](core::Window& w) { w.to_background(); }},
        {"is_minimized", [](core::Window& w) { w.is_minimized(); }},
        {"is_maximized", [](core::Window& w) { w.is_maximized(); }},
        {"is_active", [](core::Window& w) { w.is_active(); }},
        {"get_class_name", [](core::Window& w) { w.get_class_name(); }},
        {"set_always_on_top", [](core::Window& w) { w.set_always_on_top(true); }},
        {"is_always_on_top", [](core::Window& w) { w.is_always_on_top(); }},
    };
    HWND hwnd = open(u"short-lived");
    auto window = wrap(hwnd);
    desk().destroy(hwnd);
    EXPECT_FALSE(*window->is_valid());
    for (const auto& [name, call] : calls)
        EXPECT_THROW(call(*window), WindowDoesNotValidException) << name;
}

// Two windows, older and newer, and what activates one of them: nothing but the newer one's
// own showing, or a call the test itself makes. Velvane's answer must be the desktop's.
struct Activation {
    const char* name;
    Owner older, newer;
    std::function<void(HWND older, HWND newer)> act;
    bool older_ends_active;
};

void PrintTo(const Activation& c, std::ostream* out) { *out << c.name; }

const std::vector<Activation>& activation_cases() {
    static const std::vector<Activation> cases{
        {"own_window_as_it_opens", Owner::self, Owner::self, [](HWND, HWND) {}, false},
        {"other_process_window_as_it_opens", Owner::self, Owner::other_process,
         [](HWND, HWND) {}, false},
        {"own_window_by_the_test", Owner::self, Owner::self,
         [](HWND older, HWND) { SetForegroundWindow(older); }, true},
        {"other_process_window_by_the_test", Owner::other_process, Owner::self,
         [](HWND older, HWND) { SetForegroundWindow(older); }, true},
        {"own_window_raised_by_the_test", Owner::self, Owner::self,
         [](HWND older, HWND) {
             SetWindowPos(older, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
         },
         true},
    };
    return cases;
}

class Activations : public Behaviour, public ::testing::WithParamInterface<Activation> {};

TEST_P(Activations, ActiveWindowIsTheDesktopsForegroundWindow) {
    HWND older = open(u"older", GetParam().older);
    HWND newer = open(u"newer", GetParam().newer);
    GetParam().act(older, newer);
    HWND active = GetParam().older_ends_active ? older : newer;
    HWND inactive = active == older ? newer : older;
    ASSERT_TRUE(desk().settle_until([&] { return GetForegroundWindow() == active; }))
        << "the desktop's foreground is another window";
    const auto found = FinderWindows().get_active_window();
    EXPECT_EQ(*found->get_title(), active == older ? "older" : "newer");
    EXPECT_TRUE(found->is_active());
    EXPECT_TRUE(wrap(active)->is_active());
    EXPECT_FALSE(wrap(inactive)->is_active());
}

INSTANTIATE_TEST_SUITE_P(ByOthers, Activations, ::testing::ValuesIn(activation_cases()),
                         [](const ::testing::TestParamInfo<Activation>& info) {
                             return info.param.name;
                         });

bool topmost(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// Minimised, maximised, topmost: as Win32 itself reports them, and as velvane does.
std::vector<bool> desktop_states(HWND hwnd) {
    return {IsIconic(hwnd) != 0, IsZoomed(hwnd) != 0, topmost(hwnd)};
}

std::vector<bool> velvane_states(const core::Window& window) {
    return {window.is_minimized(), window.is_maximized(), window.is_always_on_top()};
}

constexpr UINT keep_place = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

// Each step is the test's own call on the window, never velvane's.
TEST_F(Behaviour, StatesOthersPutTheWindowInReadBackInThisAndAnotherProcess) {
    struct Step {
        const char* name;
        std::function<void(HWND)> change;
        std::vector<bool> states;  // minimised, maximised, topmost
    };
    const std::vector<Step> steps{
        {"opened", [](HWND) {}, {false, false, false}},
        {"maximised", [](HWND h) { ShowWindow(h, SW_MAXIMIZE); }, {false, true, false}},
        {"minimised_from_maximised", [](HWND h) { ShowWindow(h, SW_MINIMIZE); },
         {true, false, false}},
        {"restored_to_maximised", [](HWND h) { ShowWindow(h, SW_RESTORE); }, {false, true, false}},
        {"restored", [](HWND h) { ShowWindow(h, SW_RESTORE); }, {false, false, false}},
        {"topmost", [](HWND h) { SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, keep_place); },
         {false, false, true}},
        {"minimised_while_topmost", [](HWND h) { ShowWindow(h, SW_MINIMIZE); },
         {true, false, true}},
        {"restored_topmost", [](HWND h) { ShowWindow(h, SW_RESTORE); }, {false, false, true}},
        {"no_longer_topmost",
         [](HWND h) { SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, keep_place); },
         {false, false, false}},
    };
    for (Owner owner : {Owner::self, Owner::other_process}) {
        HWND hwnd = open(u"states", owner);
        const auto window = wrap(hwnd);
        for (const auto& step : steps) {
            step.change(hwnd);
            EXPECT_TRUE(desk().settle_until([&] { return desktop_states(hwnd) == step.states; }))
                << step.name << ", owner " << static_cast<int>(owner);
            EXPECT_EQ(velvane_states(*window), desktop_states(hwnd))
                << step.name << ", owner " << static_cast<int>(owner);
        }
        desk().destroy(hwnd);
    }
}

bool stacked_above(HWND upper, HWND lower) {
    const auto order = behaviour_desktop().stacking();
    const auto up = std::find(order.begin(), order.end(), upper);
    const auto low = std::find(order.begin(), order.end(), lower);
    return up != order.end() && low != order.end() && up < low;
}

TEST_F(Behaviour, AlwaysOnTopStaysAboveTheActiveWindowUntilTurnedOff) {
    for (Owner owner : {Owner::self, Owner::other_process}) {
        HWND kept = open(u"kept", owner);
        const auto window = wrap(kept);
        window->set_always_on_top(true);
        EXPECT_TRUE(desk().settle_until([&] { return topmost(kept); }))
            << "not topmost, owner " << static_cast<int>(owner);
        EXPECT_TRUE(window->is_always_on_top());
        HWND newer = open(u"newer");
        SetForegroundWindow(newer);
        EXPECT_TRUE(desk().settle_until([&] {
            return GetForegroundWindow() == newer && stacked_above(kept, newer);
        })) << "the active window covers it, owner " << static_cast<int>(owner);
        window->set_always_on_top(false);
        EXPECT_TRUE(desk().settle_until([&] { return !topmost(kept); }))
            << "still topmost, owner " << static_cast<int>(owner);
        EXPECT_FALSE(window->is_always_on_top());
        SetWindowPos(newer, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        EXPECT_TRUE(desk().settle_until([&] { return stacked_above(newer, kept); }))
            << "kept above a raised window, owner " << static_cast<int>(owner);
        desk().destroy(newer);
        desk().destroy(kept);
    }
}

class ClassNames : public Behaviour, public ::testing::WithParamInterface<ClassNameCase> {};

TEST_P(ClassNames, ComeBackAsUtf8FromThisAnotherAndAHungProcess) {
    for (Owner owner : {Owner::self, Owner::other_process, Owner::hung_process}) {
        WindowSpec spec;
        spec.class_name = GetParam().class_name;
        spec.owner = owner;
        HWND hwnd = desk().open(spec);
        WCHAR units[300] = {};
        const int count = GetClassNameW(hwnd, units, 300);
        EXPECT_EQ(std::u16string(units, units + std::max(count, 0)), GetParam().class_name)
            << "the desktop's own name, owner " << static_cast<int>(owner);
        EXPECT_EQ(wrap(hwnd)->get_class_name(), GetParam().utf8)
            << "owner " << static_cast<int>(owner);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClassNames, ::testing::ValuesIn(class_name_cases()),
                         [](const ::testing::TestParamInfo<ClassNameCase>& info) {
                             return info.param.name;
                         });

std::vector<int> pixel(const core::Screenshot& image, std::size_t row, std::size_t column) {
    return {image.at(row, column, 0), image.at(row, column, 1), image.at(row, column, 2)};
}

// Shifts bind tighter than &, so each channel is shifted down first and then masked: 0x20A040
// gives 32, 160, 64.
std::vector<int> rgb(std::uint32_t color) {
    return {static_cast<int>(color >> 16 & 0xFF), static_cast<int>(color >> 8 & 0xFF),
            static_cast<int>(color & 0xFF)};
}

// The image's shape is the window rectangle's; its centre is inside the client area.
void expect_window_image(const core::Screenshot& image, const WindowSpec& spec) {
    // The default rectangle is 360 x 240, so the expected shape is {240, 360, 3} and the sampled
    // centre is row 120, column 180.
    const auto width = spec.rect.right - spec.rect.left, height = spec.rect.bottom - spec.rect.top;
    // ASSERT needs a void function and leaves only this helper, so the calling test goes on after
    // a failure. It also guards the pixel read below against an image of another shape.
    ASSERT_EQ(image.ndim(), 3);
    ASSERT_EQ((std::vector<std::ptrdiff_t>{image.shape(0), image.shape(1), image.shape(2)}),
              (std::vector<std::ptrdiff_t>{height, width, 3}));
    EXPECT_EQ(pixel(image, static_cast<std::size_t>(height / 2), static_cast<std::size_t>(width / 2)),
              rgb(spec.color));
}

TEST_F(Behaviour, ScreenshotOfAVisibleACoveredAndAMinimisedWindow) {
    WindowSpec below;
    below.color = 0x20A040;
    HWND hwnd = desk().open(below);
    expect_window_image(wrap(hwnd)->get_screenshot(), below);

    // Both windows have the default rectangle, so this one hides the first completely. A capture
    // taken from the screen would show this colour instead of the first window's.
    WindowSpec cover;
    cover.color = 0xC03010;
    desk().open(cover);
    expect_window_image(wrap(hwnd)->get_screenshot(), below);

    wrap(hwnd)->set_minimize(true);
    // The image must still have the size from before the minimise, although the window's current
    // rectangle is the parked one.
    expect_window_image(wrap(hwnd)->get_screenshot(), below);
    EXPECT_TRUE(IsIconic(hwnd)) << "minimised again after the capture";
}

}  // namespace
}  // namespace velvane::windows::testing
