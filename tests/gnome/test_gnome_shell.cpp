// The GNOME channel without GNOME Shell: the extension's JSON read strictly (a table of bad
// answers), and against a stand-in extension on a private dbus-daemon, the pixels handed over
// in the memory file, a refusal by name, and a shell that is silent, quits or restarts mid-call.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/exceptions.hpp"
#include "core/screenshot.hpp"
#include "gnome/finder.hpp"
#include "gnome/interface.hpp"
#include "gnome/listing.hpp"
#include "gnome/shell.hpp"
#include "tests/support/private_bus.hpp"
#include "tests/support/served_peer.hpp"

namespace velvane::gnome {
namespace {

using namespace std::chrono_literals;
using testing_support::PrivateBus;

// The deadline counts from the moment of the call, so write it in the call that uses it rather
// than keep it for a later one.
dbus::Clock::time_point in(std::chrono::milliseconds budget) { return dbus::Clock::now() + budget; }

// Runs `work`, expecting a std::runtime_error whose message holds `part`.
template <typename Work>
void expect_failure(Work work, const std::string& part) {
    try {
        work();
        ADD_FAILURE() << "no error; expected one saying \"" << part << "\"";
    } catch (const core::exceptions::WindowDoesNotValidException& error) {
        // Caught ahead of the general handler, so that an invalid window fails the test even if
        // its message happens to hold `part`.
        ADD_FAILURE() << "WindowDoesNotValidException: " << error.what();
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
    }
}

// The one window most tests start from. The helpers below edit it as text, so they depend on its
// spelling: one space after each colon, no comma inside a string, and "above" as the last field.
const char* const kWindow =
    R"({"id": 7, "title": "editor", "pid": 42, "frame": [10, -20, 300, 200], "min": [120, 80],
        "max": null, "class": "org.example.Editor", "minimized": false, "maximized": true,
        "active": true, "above": false})";

// kWindow with one field's value replaced by `value` (up to the next comma, or the list's end).
std::string replaced(const std::string& field, const std::string& value) {
    // `field` must be one that kWindow has, since a failed search is not handled.
    std::string object = kWindow;
    // The quotes and the colon belong to the search, so "min" does not stop at "minimized".
    auto at = object.find("\"" + field + "\": ");
    // The 4 stands for two quotes, the colon and the space: for "pid" the value starts 3 + 4 = 7
    // characters after the opening quote.
    auto start = at + field.size() + 4;
    // A list has commas of its own, so for "frame" and "min" the search for the end begins at the
    // closing bracket. For the last field it is the object's brace that ends the value.
    auto end = object.find_first_of(",}", object[start] == '[' ? object.find(']', start) : start);
    return object.replace(start, end - start, value);
}

// ---- The extension's JSON, read strictly.

struct BadAnswer {
    // Becomes part of the test's name in GoogleTest, so it keeps to letters and digits and differs
    // from the other rows of its table.
    const char* name;
    std::string text;
    // A part of the expected message, not the whole of it.
    const char* says;
};

class GnomeListingRefuses : public ::testing::TestWithParam<BadAnswer> {};

TEST_P(GnomeListingRefuses, WithTheReason) {
    expect_failure([&] { parse_listing(GetParam().text); }, GetParam().says);
}

// The result is still a list of one window, so the altered field is the one thing wrong with it:
// with("title", "5") gives [{"id": 7, "title": 5, ...}].
std::string with(const std::string& field, const std::string& value) {
    return "[" + replaced(field, value) + "]";
}

// A listing of kWindow without the last field.
std::string without_above() {
    // The comma goes with the field and the closing brace stays, so the text is still valid JSON
    // and the missing field is what gets reported.
    std::string object = kWindow;
    const std::string last = ", \"above\": false";
    return "[" + object.erase(object.find(last), last.size()) + "]";
}

// Each row pins the words for one kind of mistake. HugePid is the largest unsigned 64-bit number:
// an integer by its form, so it must be told as out of range and not as a wrong type.
// NegativeWidth spoils the third number of the frame, because a negative x or y is a legal
// position. NoTitle lacks all fields but the id and still expects the title to be named, which
// also fixes what is reported first when several are missing.
INSTANTIATE_TEST_SUITE_P(
    Answers, GnomeListingRefuses,
    ::testing::Values(
        BadAnswer{"NotJson", "[{\"id\": 7,", "answered List with something unexpected: not JSON"},
        BadAnswer{"NotAList", "{}", "not a list"},
        BadAnswer{"NotAnObject", "[7]", "not an object"},
        BadAnswer{"NoTitle", R"([{"id": 7}])", "no \"title\""},
        BadAnswer{"TitleNotText", with("title", "5"), "\"title\" is not text"},
        BadAnswer{"NegativeId", with("id", "-7"), "\"id\" is not a window id"},
        BadAnswer{"FractionalPid", with("pid", "4.5"), "\"pid\" is not an integer"},
        BadAnswer{"HugePid", with("pid", "18446744073709551615"), "\"pid\" is out of range"},
        BadAnswer{"ShortFrame", with("frame", "[1, 2, 3]"), "\"frame\" is not a list of 4"},
        BadAnswer{"NegativeWidth", with("frame", "[1, 2, -3, 4]"), "\"frame\" is out of range"},
        BadAnswer{"LimitNotPair", with("min", "120"), "\"min\" is not a list of 2"},
        BadAnswer{"ClassNotText", with("class", "null"), "\"class\" is not text"},
        BadAnswer{"MinimizedAsNumber", with("minimized", "1"), "\"minimized\" is not true or false"},
        BadAnswer{"MaximizedAsText", with("maximized", "\"true\""), "\"maximized\" is not true or false"},
        BadAnswer{"ActiveNull", with("active", "null"), "\"active\" is not true or false"},
        BadAnswer{"AboveMissing", without_above(), "no \"above\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GnomeListing, ReadsEveryField) {
    auto windows = parse_listing(std::string("[") + kWindow + "]");
    // An assertion rather than an expectation, as the next line indexes the list.
    ASSERT_EQ(windows.size(), 1u);
    const auto& window = windows[0];
    EXPECT_EQ(window.id, 7u);
    EXPECT_EQ(window.title, "editor");
    EXPECT_EQ(window.pid, 42);
    EXPECT_EQ(window.frame.x, 10);
    // A window may lie left of or above the origin, so the sign has to survive.
    EXPECT_EQ(window.frame.y, -20);
    EXPECT_EQ(window.frame.width, 300);
    EXPECT_EQ(window.frame.height, 200);
    // Stops the test here if the limit is absent, since it is dereferenced next.
    ASSERT_TRUE(window.min);
    EXPECT_EQ(window.min->get_width(), 120);
    // A null limit is read as an empty optional, not as a size of zero.
    EXPECT_FALSE(window.max);
    EXPECT_EQ(window.class_name, "org.example.Editor");
    EXPECT_FALSE(window.minimized);
    EXPECT_TRUE(window.maximized);
    EXPECT_TRUE(window.active);
    EXPECT_FALSE(window.above);
}

// What velvane does not read cannot fail a call, whatever its shape.
TEST(GnomeListing, FieldsVelvaneDoesNotReadFailNothing) {
    std::string object = kWindow;
    // Position 1 is just after the opening brace, so the unknown fields come before the known ones
    // and the reader has to get past a null and a nested object to reach "id".
    object.insert(1, R"("workspace": "yes", "x11": null, "later": {"nested": [1, 2]}, )");
    auto windows = parse_listing("[" + object + "]");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, "editor");
    // The same object without the list around it, which is the form the Window, Move and Resize
    // answers have.
    EXPECT_EQ(parse_window(object).frame.width, 300);
}

class GnomeImageRefuses : public ::testing::TestWithParam<BadAnswer> {};

TEST_P(GnomeImageRefuses, WithTheReason) {
    expect_failure([&] { parse_image(GetParam().text); }, GetParam().says);
}

// Each row has one value out of bounds and the others plausible. In the last, a row of 4 pixels
// takes 4 * 4 = 16 bytes, so a stride of 12 would make rows overlap.
INSTANTIATE_TEST_SUITE_P(
    Answers, GnomeImageRefuses,
    ::testing::Values(
        BadAnswer{"OtherFormat", R"({"width": 2, "height": 2, "stride": 8, "format": "BGR888"})",
                  "the pixels are not RGBA8888"},
        BadAnswer{"EmptyImage", R"({"width": 0, "height": 2, "stride": 8, "format": "RGBA8888"})",
                  "\"width\" is out of range"},
        BadAnswer{"AbsurdHeight", R"({"width": 2, "height": 1000000, "stride": 8, "format": "RGBA8888"})",
                  "\"height\" is out of range"},
        BadAnswer{"StrideShorterThanARow", R"({"width": 4, "height": 2, "stride": 12, "format": "RGBA8888"})",
                  "\"stride\" is out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Against a stand-in extension on a private bus.

// velvane's extension as the test wants it: owns org.gnome.Shell, exports the object, and
// answers each method with the handler the test gives (the defaults describe one window).
class StandIn {
public:
    using Handler = testing_support::Handler;

    // A test names the methods it wants to answer differently; the others keep the defaults in
    // answer(). The second object speaks for the shell itself, which has to report the extension
    // as running before velvane goes on to use it.
    StandIn(const std::string& address, std::map<std::string, Handler> handlers = {})
        : handlers_(std::move(handlers)),
          peer_(address, {kShellName},
                {{kObjectPath, [this](dbus::Message& call) { answer(call); }},
                 {"/org/gnome/Shell", [](dbus::Message& call) { report_running(call); }}}) {}

    const std::string& name() const { return peer_.name(); }
    // The methods called so far, in order, Version() left out.
    std::vector<std::string> calls() const {
        // The peer's thread appends while the test's thread reads, so the list is copied out under
        // the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    // A method whose handler is empty makes the stand-in leave the bus, answering nothing.
    void answer(dbus::Message& call) {
        // The call is noted before its handler runs, so one that is refused, left unanswered or
        // ended by leaving the bus counts as well.
        std::string member = sd_bus_message_get_member(call.get());
        if (member != "Version") {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back(member);
        }
        auto found = handlers_.find(member);
        // An entry with an empty function differs from no entry: {"List", nullptr} makes the peer
        // leave, while a missing "List" gets the default answer. This test must come first,
        // because calling an empty std::function throws.
        if (found != handlers_.end() && !found->second) return peer_.leave();
        if (found != handlers_.end()) return found->second(call);
        if (member == "Version") {
            dbus::check(sd_bus_reply_method_return(call.get(), "u", kInterfaceVersion), "answering");
        } else if (member == "List") {
            dbus::reply_string(call, std::string("[") + kWindow + "]");
        } else if (member == "Window" || member == "Move" || member == "Resize") {
            // The window is described as unchanged, whatever position or size was asked for, so a
            // test of Move or Resize that wants no further reads should ask for kWindow's own
            // frame.
            dbus::reply_string(call, kWindow);
        } else {
            // Covers the actions that have nothing to tell, such as Minimize or Close. A test that
            // wants a screenshot has to give its own "Capture" handler.
            dbus::reply_empty(call);
        }
    }
    // GNOME Shell's own word on the extension, which velvane reads before its Version(): loaded,
    // enabled and running.
    static void report_running(dbus::Message& call) {
        sd_bus_message* reply = nullptr;
        dbus::check(sd_bus_message_new_method_return(call.get(), &reply), "answering");
        dbus::Message owned(reply);
        // The 2 is the number of dictionary entries; each then gives its key, the type of its
        // variant and the value. The state goes as a double, so it is written 1.0 and not 1.
        owned.append("a{sv}", 2, "state", "d", 1.0, "enabled", "b", 1);
        // With no bus given, sd-bus sends the message on the connection it belongs to.
        dbus::check(sd_bus_send(nullptr, owned.get(), nullptr), "answering");
    }

    // Filled before the peer starts and not changed afterwards, so answer() looks things up in it
    // without the lock.
    std::map<std::string, Handler> handlers_;
    // Guards calls_; mutable so that the const calls() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    // Last, so that it is served once everything its handlers use is made, and gone first.
    testing_support::ServedPeer peer_;
};

// `name` is the D-Bus error name that velvane tells refusals apart by. The fixed text stands for
// the extension's reason, and the messages in the refusal table below quote it.
void refuse(dbus::Message& call, const char* name) {
    dbus::check(sd_bus_reply_method_errorf(call.get(), name, "refused on purpose"), "refusing");
}

class GnomeShell : public ::testing::Test {
protected:
    void SetUp() override {
        VELVANE_NEED("dbus-daemon");
        // Made here rather than with the fixture, so that the check for the daemon's program comes
        // before the attempt to start it.
        bus_.emplace();
    }
    // Opens a new connection at each call. A StandIn has to be on the bus already, since making a
    // Shell talks to it at once: the tests for a missing shell and for another version get their
    // error from this call alone.
    std::shared_ptr<const Shell> shell() {
        return std::make_shared<const Shell>(dbus::Bus::at(bus_->address(), in(5s)), in(5s));
    }
    // The finder is gone when this returns, and the window has to work without it. It costs one
    // "List" call, which is why the expected calls below begin with that.
    std::shared_ptr<core::Window> first_window() { return FinderGnome(shell()).get_all_windows().at(0); }

    std::optional<PrivateBus> bus_;
};

// Needs no handlers: the default answers describe kWindow, and the expected values are that
// window's.
TEST_F(GnomeShell, ListsAndReadsThroughTheExtension) {
    StandIn standin(bus_->address());
    FinderGnome finder(shell());
    EXPECT_EQ(finder.get_all_titles(), std::vector<std::string>{"editor"});
    auto window = finder.get_window_by_process_id(42);
    EXPECT_EQ(window->get_min_size()->get_width(), 120);
    // No largest size set: the answer of a window that sets none.
    EXPECT_EQ(window->get_max_size()->get_width(), std::numeric_limits<int>::max());
    EXPECT_EQ(window->get_points()->get_left_top().get_y(), -20);
    EXPECT_THROW(finder.get_window_by_title("nothing"), core::exceptions::WindowDoesNotFoundException);
}

TEST_F(GnomeShell, AGoneWindowIsInvalid) {
    StandIn standin(bus_->address(), {{"Window", [](dbus::Message& call) { refuse(call, kWindowGone); }},
                                      {"Close", [](dbus::Message& call) { refuse(call, kWindowGone); }}});
    // The listing still holds the window, so it can be had here; it is the later calls that find
    // it gone.
    auto window = first_window();
    // The refusal that makes the other calls throw is an ordinary answer to this question.
    EXPECT_FALSE(*window->is_valid());
    EXPECT_THROW(window->get_size(), core::exceptions::WindowDoesNotValidException);
    EXPECT_THROW(window->close(), core::exceptions::WindowDoesNotValidException);
}

TEST_F(GnomeShell, AnotherVersionOfTheExtensionIsNamed) {
    // Derived from the constant, so the test still means "one newer" when the interface's version
    // is raised.
    const unsigned newer = kInterfaceVersion + 1;
    StandIn standin(bus_->address(), {{"Version", [newer](dbus::Message& call) {
                                           dbus::check(sd_bus_reply_method_return(call.get(), "u", newer), "answering");
                                       }}});
    expect_failure([&] { shell(); },
                   "newer than this velvane: it speaks version " + std::to_string(newer) + " of velvane's interface");
}

// The extension refuses a gone window by name, so an action needs no read before it: one call
// each. A move or resize to where the window already is reads nothing after.
TEST_F(GnomeShell, EachActionIsOneCall) {
    using Action = std::function<void(core::Window&)>;
    // Pairs each action with the one method it may call. Switches appear in both directions, since
    // on and off are separate methods of the extension. The move and the resize use kWindow's own
    // position and size.
    const std::vector<std::pair<Action, std::string>> actions = {
        {[](core::Window& w) { w.set_minimize(true); }, "Minimize"},
        {[](core::Window& w) { w.set_minimize(false); }, "Unminimize"},
        {[](core::Window& w) { w.set_fullscreen(true); }, "Maximize"},
        {[](core::Window& w) { w.set_fullscreen(false); }, "Unmaximize"},
        {[](core::Window& w) { w.to_foreground(); }, "Activate"},
        {[](core::Window& w) { w.to_background(); }, "Lower"},
        {[](core::Window& w) { w.set_always_on_top(true); }, "MakeAbove"},
        {[](core::Window& w) { w.set_always_on_top(false); }, "UnmakeAbove"},
        {[](core::Window& w) { w.close(); }, "Close"},
        {[](core::Window& w) { w.move(core::Point(10, -20)); }, "Move"},
        {[](core::Window& w) { w.resize(core::Size(300, 200)); }, "Resize"},
    };
    for (const auto& [action, member] : actions) {
        StandIn standin(bus_->address());
        auto window = first_window();
        action(*window);
        EXPECT_EQ(standin.calls(), (std::vector<std::string>{"List", member}));
    }
}

// The handler keeps its own copy of the text, because it runs later on the peer's thread, when a
// temporary passed in here would be gone.
StandIn::Handler answers(const std::string& text) {
    return [text](dbus::Message& call) { dbus::reply_string(call, text); };
}

// Each state is read from one Window() answer, as the shell gave it there (each the opposite
// of the listing's, so that nothing is read from it).
TEST_F(GnomeShell, EachStateIsOneReadOfTheWindow) {
    // The null limits and the empty class are legal values too, so the reads must succeed with
    // them.
    const std::string flipped =
        R"({"id": 7, "title": "editor", "pid": 42, "frame": [10, -20, 300, 200], "min": null, "max": null,
            "class": "", "minimized": true, "maximized": false, "active": false, "above": true})";
    StandIn standin(bus_->address(), {{"Window", answers(flipped)}});
    auto window = first_window();
    EXPECT_TRUE(window->is_minimized());
    EXPECT_FALSE(window->is_maximized());
    EXPECT_FALSE(window->is_active());
    EXPECT_TRUE(window->is_always_on_top());
    EXPECT_EQ(window->get_class_name(), "");
    // One "List" for finding the window, then one "Window" for each of the five getters: an answer
    // is not kept for the next question.
    EXPECT_EQ(standin.calls(), (std::vector<std::string>{"List", "Window", "Window", "Window", "Window",
                                                         "Window"}));
}

// The active window is the one a single listing marks, whichever place it has in the stacking.
TEST_F(GnomeShell, TheActiveWindowIsTheOneTheListingMarks) {
    // Two windows that differ in id and in the mark: 7 comes first and is not active, 9 comes
    // second and is. Taking the first of the list would therefore give the wrong one.
    const std::string listing = "[" + replaced("active", "false") + ", " + replaced("id", "9") + "]";
    std::uint64_t asked = 0;
    StandIn standin(bus_->address(), {{"List", answers(listing)},
                                      {"Window", [&asked](dbus::Message& call) {
                                           // "t" is D-Bus's unsigned 64-bit integer, so the
                                           // variable must be exactly that wide.
                                           call.read("t", &asked);
                                           dbus::reply_string(call, kWindow);
                                       }}});
    FinderGnome finder(shell());
    auto active = finder.get_active_window();
    // Checked before the title is read, as that read adds a "Window" call.
    EXPECT_EQ(standin.calls(), std::vector<std::string>{"List"});
    active->get_title();
    // Both windows have the same title, so the id that velvane asks for is what shows which one it
    // chose.
    EXPECT_EQ(asked, 9u);
}

TEST_F(GnomeShell, NoActiveWindowIsWindowDoesNotFound) {
    // The window exists but is not marked, which must not be taken for a match.
    StandIn standin(bus_->address(), {{"List", answers(with("active", "false"))}});
    EXPECT_THROW(FinderGnome(shell()).get_active_window(), core::exceptions::WindowDoesNotFoundException);
}

TEST_F(GnomeShell, NoShellOnTheBusIsNamed) {
    expect_failure([&] { shell(); }, "GNOME Shell is not on the session bus");
}

TEST_F(GnomeShell, ASilentShellIsAnErrorWithinTheBudget) {
    // The handler returns without a reply while the peer stays on the bus, so the deadline is the
    // only thing that can end the call.
    StandIn standin(bus_->address(), {{"List", [](dbus::Message&) {}}});
    FinderGnome finder(shell());
    auto started = dbus::Clock::now();
    expect_failure([&] { finder.get_all_windows(); }, "GNOME Shell did not answer org.velvane.Windows.List within 3000 ms");
    auto took = dbus::Clock::now() - started;
    // The lower bound shows that the whole budget was waited out; the upper one leaves two seconds
    // for a slow machine.
    EXPECT_GE(took, kCallBudget);
    EXPECT_LT(took, kCallBudget + 2s);
}

TEST_F(GnomeShell, AShellThatQuitsMidCallIsNamed) {
    // The empty handler makes the peer leave as soon as the call arrives.
    StandIn standin(bus_->address(), {{"List", nullptr}});
    FinderGnome finder(shell());
    auto started = dbus::Clock::now();
    expect_failure([&] { finder.get_all_windows(); }, "quit during org.velvane.Windows.List");
    // Less than the 3000 ms budget, so the error must come from the shell's leaving and not from a
    // timeout.
    EXPECT_LT(dbus::Clock::now() - started, 2s);
}

TEST_F(GnomeShell, ARestartedShellNeverGetsTheOldShellsIds) {
    // Held by pointer so that it can be ended while the window obtained from it lives on.
    auto old_shell = std::make_unique<StandIn>(bus_->address());
    auto window = first_window();
    old_shell.reset();
    StandIn restarted(bus_->address());
    // The bus hands the name over once it has seen the old owner leave.
    auto watcher = dbus::Bus::at(bus_->address(), in(5s));
    // Bounded, so a name that is never handed over ends in a failed expectation instead of a hang.
    auto end = dbus::Clock::now() + 5s;
    while (watcher.owner_of(kShellName, in(5s)) != restarted.name() && dbus::Clock::now() < end)
        std::this_thread::sleep_for(10ms);
    // The new shell answers "Window" by default, so without the check of the owner this read would
    // succeed and show a window of another session.
    expect_failure([&] { window->get_title(); }, "restarted before this call (org.velvane.Windows.Window)");
}

// The extension's refusals, each told in velvane's words with the extension's reason, and no
// D-Bus names or addresses in what the user reads.
struct Refusal {
    const char* name;
    // The method that is refused; the others, "List" among them, keep their default answers.
    const char* member;
    const char* error;
    std::function<void(core::Window&)> call;
    // The whole message, compared for equality, so a changed word in velvane's text has to be
    // changed here as well.
    const char* says;
};

// Takes the bus and the helpers from GnomeShell and adds the parameter through the interface
// class, since a second Test base would clash.
class GnomeRefusals : public GnomeShell, public ::testing::WithParamInterface<Refusal> {};

TEST_P(GnomeRefusals, SayWhatHappened) {
    const Refusal& refusal = GetParam();
    const char* error = refusal.error;
    StandIn standin(bus_->address(),
                    {{refusal.member, [error](dbus::Message& call) { refuse(call, error); }}});
    auto window = first_window();
    try {
        refusal.call(*window);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& raised) {
        std::string message = raised.what();
        EXPECT_EQ(message, refusal.says);
        // The peer's unique bus name means nothing to a user and must not leak into the text.
        EXPECT_EQ(message.find(standin.name()), std::string::npos) << message;
    }
}

// The first two rows share one error name and differ in method, which shows that the wording
// follows the action. Busy and Disabled replace the extension's reason with velvane's own
// explanation. Unexpected is an error velvane has no words for: there the reason is kept and the
// D-Bus error name is added in brackets. The Capture rows are refused before any pixels are
// written.
INSTANTIATE_TEST_SUITE_P(
    Errors, GnomeRefusals,
    ::testing::Values(
        Refusal{"Failed", "Minimize", kFailed, [](core::Window& w) { w.set_minimize(true); },
                "velvane's GNOME Shell extension could not minimise the window: refused on purpose"},
        Refusal{"AboveFailed", "MakeAbove", kFailed, [](core::Window& w) { w.set_always_on_top(true); },
                "velvane's GNOME Shell extension could not keep the window above the others: refused on purpose"},
        Refusal{"CaptureFailed", "Capture", kCaptureFailed, [](core::Window& w) { w.get_screenshot(); },
                "GNOME Shell could not capture the window: refused on purpose"},
        Refusal{"Busy", "Capture", kBusy, [](core::Window& w) { w.get_screenshot(); },
                "GNOME Shell is still busy with this finder's previous capture (velvane's extension takes "
                "one capture at a time from each finder)"},
        Refusal{"Disabled", "Move", "org.freedesktop.DBus.Error.UnknownMethod",
                [](core::Window& w) { w.move(core::Point(1, 2)); },
                "velvane's GNOME Shell extension no longer answers org.velvane.Windows.Move (it was "
                "disabled, or replaced by another version): call velvane.get_finder() again, which says "
                "what to do"},
        Refusal{"Unexpected", "Lower", "org.freedesktop.DBus.Error.AccessDenied",
                [](core::Window& w) { w.to_background(); },
                "velvane's GNOME Shell extension could not lower the window: refused on purpose "
                "(org.freedesktop.DBus.Error.AccessDenied)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Captures: the stand-in writes known RGBA rows, with padding, into the file velvane passes.

struct Pixels {
    // The JSON that describes the image; it need not agree with `bytes`, which lets a test promise
    // more than it writes.
    std::string reply;
    std::vector<unsigned char> bytes;
};

StandIn::Handler writes(Pixels pixels) {
    return [pixels](dbus::Message& call) {
        std::uint64_t id = 0;
        int fd = -1;
        // The window's id, then the descriptor of velvane's file. The descriptor belongs to the
        // message, so it is not closed here.
        call.read("th", &id, &fd);
        // Writing at offset 0 with pwrite leaves the file position alone, which both ends of a
        // passed descriptor share. A partial write counts as a failure, so a test does not go on
        // with fewer pixels than it meant to send.
        if (!pixels.bytes.empty() &&
            pwrite(fd, pixels.bytes.data(), pixels.bytes.size(), 0) != static_cast<ssize_t>(pixels.bytes.size()))
            throw std::runtime_error("the stand-in could not write its pixels");
        // Sent after the write, since the reply is what tells velvane that the pixels are there.
        dbus::reply_string(call, pixels.reply);
    };
}

// Two rows of two pixels, each row padded to 12 bytes.
const Pixels kTwoByTwo{R"({"width": 2, "height": 2, "stride": 12, "format": "RGBA8888"})",
                       {1, 2, 3, 255, 4, 5, 6, 255, 9, 9, 9, 9,  //
                        7, 8, 9, 255, 10, 11, 12, 0}};

TEST_F(GnomeShell, CapturedRowsBecomeRgbWithoutTheirPadding) {
    StandIn standin(bus_->address(), {{"Capture", writes(kTwoByTwo)}});
    auto image = first_window()->get_screenshot();
    ASSERT_EQ(image.shape(0), 2);
    ASSERT_EQ(image.shape(1), 2);
    std::vector<unsigned char> rgb(image.data(), image.data() + image.size());
    // The four 9s of padding and each fourth byte are gone. The last pixel has an alpha of 0 and
    // still gives 10, 11, 12: colours are copied as they are, not multiplied by alpha.
    EXPECT_EQ(rgb, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(GnomeShell, TooFewCapturedBytesAreNamed) {
    Pixels short_file = kTwoByTwo;
    // The last row needs no padding, so the image takes 12 + 2 * 4 = 20 bytes, just what kTwoByTwo
    // holds. Cut to 15, the file ends inside the second row.
    short_file.bytes.resize(15);
    StandIn standin(bus_->address(), {{"Capture", writes(short_file)}});
    expect_failure([&] { first_window()->get_screenshot(); }, "wrote 15 bytes of pixels where a 2x2 image needs 20");
}

}  // namespace
}  // namespace velvane::gnome
