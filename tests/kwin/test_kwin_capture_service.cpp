// The capture against a stand-in ScreenShot2 on a private bus: the pixels it writes come back as
// the frame's RGB values, directly and through the helper; every way a reply or a pipe can go
// wrong is a clear error within the capture's time; KWin's refusals become velvane's exceptions.
#include <gtest/gtest.h>

#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/exceptions.hpp"
#include "core/screenshot.hpp"
#include "kwin/capture.hpp"
#include "kwin/capture_helper.hpp"
#include "tests/kwin/fake_screenshot2.hpp"
#include "tests/support/private_bus.hpp"
#include "tests/kwin/program_output.hpp"
#include "tests/support/temporary_folder.hpp"

namespace velvane::kwin {
namespace {

using namespace testing_support;

const std::string kWindow = "{0a1b2c3d-4e5f-4061-8798-a9babbccddee}";
const std::string kHelper = std::filesystem::canonical(VELVANE_TEST_CAPTURE_HELPER).string();
// Given to the capture as its time limit; failure() also derives its upper bound from it.
constexpr auto kTimeout = std::chrono::milliseconds(1500);

// Red, green / blue, white, as RGBA8888 bytes; `padding` bytes of 0x77 end each row.
std::vector<unsigned char> quad_rgba(std::size_t padding = 0) {
    // A row is two pixels of four bytes, so 8 bytes before padding.
    const std::vector<unsigned char> rows[2] = {{255, 0, 0, 255, 0, 255, 0, 255},
                                                {0, 0, 255, 255, 255, 255, 255, 255}};
    std::vector<unsigned char> bytes;
    for (const auto& row : rows) {
        bytes.insert(bytes.end(), row.begin(), row.end());
        // quad_rgba(4) gives 2 x (8 + 4) = 24 bytes. 0x77 occurs nowhere in the quad, so padding
        // taken for pixels shows up in the values.
        bytes.insert(bytes.end(), padding, 0x77);
    }
    return bytes;
}

// Two pointers cannot be a list of int, so the braces pick the vector's range constructor, which
// widens each element to int.
std::vector<int> values_of(const core::Screenshot& image) {
    return {image.data(), image.data() + image.size()};
}
// Three values for each pixel: the alpha byte of the source is gone, so 16 bytes become 12 values.
const std::vector<int> kQuadRgb{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

class StandIn : public testing::Test {
protected:
    void SetUp() override {
        VELVANE_NEED("dbus-daemon");
        // The bus comes first because the environment and the client both need its address.
        bus_ = std::make_unique<PrivateBus>();
        // The helper finds the session bus as any program does: from the environment.
        setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
        client_ = std::make_unique<dbus::Bus>(dbus::Bus::at(bus_->address(), dbus::Clock::now() + kDeadline));
    }
    // A test that skips this call has a bus without ScreenShot2. With allowed_exe left empty
    // velvane's own call is answered; with a path there, callers other than that program are
    // refused, which brings the helper into play.
    void serve(Answer answer, std::string allowed_exe = "") {
        fake_ = std::make_unique<FakeScreenShot2>(bus_->address(), std::move(answer), std::move(allowed_exe));
    }
    core::Screenshot capture(std::string helper = kHelper, core::Size frame = core::Size(2, 2)) {
        return capture_window(*client_, kWindow, frame, CaptureSettings{std::move(helper), kTimeout});
    }
    // The capture's failure message, checked to come within the capture's time.
    template <typename Exception>
    std::string failure(std::string helper = kHelper) {
        // Only the expected exception type is caught here. One of another type leaves the function
        // and GoogleTest reports it as a failure of the test.
        const auto start = std::chrono::steady_clock::now();
        try {
            capture(std::move(helper));
        } catch (const Exception& error) {
            // Bounded: well below the 30 s a hanging helper or writer would take.
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            // The sum is in milliseconds, 1500 + 5000 = 6500, which leaves slack for a slow
            // machine.
            EXPECT_LT(took.count(), (kTimeout + std::chrono::seconds(5)).count()) << "milliseconds";
            return error.what();
        }
        // FAIL() returns without a value and would not compile in a function that returns a
        // string. The empty result then fails the caller's search for its text as well.
        ADD_FAILURE() << "the capture did not fail as expected";
        return "";
    }

    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<dbus::Bus> client_;
    std::unique_ptr<FakeScreenShot2> fake_;
};

struct PixelCase {
    const char* name;
    Answer answer;
    const char* message;  // the error's text, or none for the quad's values
};
void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

// StandIn is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class PixelPath : public StandIn, public testing::WithParamInterface<PixelCase> {};

TEST_P(PixelPath, ValuesOrAClearError) {
    const auto& c = GetParam();
    serve(c.answer);
    if (!c.message) {
        EXPECT_EQ(values_of(capture()), kQuadRgb);
        return;
    }
    const std::string message = failure<std::runtime_error>();
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
}

// Works on its own copy, so the shared kFields stays whole for the other cases. A key that is
// absent changes nothing.
std::vector<Field> without(std::vector<Field> fields, const std::string& key) {
    fields.erase(std::remove_if(fields.begin(), fields.end(), [&](const Field& f) { return f.key == key; }),
                 fields.end());
    return fields;
}

// The old entry is removed first, so the key appears once, now at the end of the list.
std::vector<Field> with(std::vector<Field> fields, Field field) {
    fields = without(std::move(fields), field.key);
    fields.push_back(std::move(field));
    return fields;
}

Answer error_answer(const std::string& name) {
    Answer answer;
    answer.error = name;
    return answer;
}

const auto kQuad = quad_rgba();
// Width 2, height 2 and rows of 2 x 4 = 8 bytes, which describes the 16 bytes of kQuad.
const auto kFields = raw_fields(2, 2, 8);

INSTANTIATE_TEST_SUITE_P(
    KWin, PixelPath,
    testing::Values(
        PixelCase{"rgba_premultiplied", {"", kFields, kQuad}, nullptr},
        PixelCase{"rows_padded", {"", raw_fields(2, 2, 12), quad_rgba(4)}, nullptr},
        PixelCase{"argb32_words",
                  {"", raw_fields(2, 2, 8, 6),
                   {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255}},
                  nullptr},
        PixelCase{"short_pipe", {"", kFields, {kQuad.begin(), kQuad.begin() + 12}},
                  "closed after 12 of the 16 bytes"},
        PixelCase{"more_than_described", {"", kFields, quad_rgba(2)}, "carried more than the 16 bytes"},
        PixelCase{"endless_pipe", {"", kFields, kQuad, PipeEnd::endless}, "carried more than the 16 bytes"},
        PixelCase{"pipe_never_closed", {"", kFields, kQuad, PipeEnd::kept_open},
                  "did not close its pipe in time"},
        PixelCase{"absurd_size", {"", raw_fields(4000000000u, 4000000000u, 4000000000u), kQuad},
                  "4000000000x4000000000 pixels"},
        PixelCase{"absurd_stride", {"", raw_fields(2, 2, 4000000000u), kQuad}, "rows of 4000000000 bytes"},
        PixelCase{"unknown_format", {"", raw_fields(2, 2, 8, 29), kQuad}, "QImage format 29"},
        PixelCase{"missing_stride", {"", without(kFields, "stride"), kQuad}, "the image's \"stride\""},
        PixelCase{"mistyped_width", {"", with(kFields, i("width", 2)), kQuad}, "the image's \"width\""},
        PixelCase{"missing_type", {"", without(kFields, "type"), kQuad}, "the image's \"type\""},
        PixelCase{"empty_reply", {"", {}, {}}, "the image's \"type\""},
        PixelCase{"not_raw", {"", with(kFields, s("type", "png")), kQuad}, "reads only \"raw\""},
        PixelCase{"no_answer", {"", {}, {}, PipeEnd::closed, true},
                  "KWin did not answer within 1500 ms (capturing the window)"}),
    [](const testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

TEST_F(StandIn, AsksForTheFrameWithoutShadowOrCursor) {
    serve({"", kFields, kQuad});
    capture();
    const auto calls = fake_->calls();
    // An ASSERT, because the lines below index the list and must not run when it is empty.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].window_id, kWindow);
    EXPECT_TRUE(calls[0].decoration);
    EXPECT_FALSE(calls[0].shadow);
    EXPECT_FALSE(calls[0].cursor);
    EXPECT_FALSE(calls[0].native);
}

TEST_F(StandIn, CancelledIsARuntimeErrorSayingWhy) {
    serve(error_answer("org.kde.KWin.ScreenShot2.Error.Cancelled"));
    // This also accepts exceptions derived from runtime_error, so the texts below are what
    // identify the failure.
    const auto message = failure<std::runtime_error>();
    EXPECT_NE(message.find("org.kde.KWin.ScreenShot2.Error.Cancelled"), std::string::npos) << message;
    EXPECT_NE(message.find("composites with OpenGL"), std::string::npos) << message;
}

TEST_F(StandIn, AWindowKWinDoesNotKnowIsInvalid) {
    serve(error_answer("org.kde.KWin.ScreenShot2.Error.InvalidWindow"));
    // Compared as a whole: the wording is the exception's own text.
    EXPECT_EQ(failure<core::exceptions::WindowDoesNotValidException>(), "Window does not valid");
}

// No ScreenShot2 on the bus: a KWin without its screenshot plugin, or no KWin at all (one that
// quit since the window was listed), each said as what it is.
TEST_F(StandIn, NoScreenShot2OnTheBusSaysWhy) {
    EXPECT_EQ(failure<std::runtime_error>(),
              "KWin is not running on this session bus (nobody owns org.kde.KWin, "
              "org.freedesktop.DBus.Error.ServiceUnknown)");
    auto kwin = dbus::Bus::at(bus_->address(), dbus::Clock::now() + kDeadline);
    auto request = kwin.method_call({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus"},
                                    "RequestName");
    request.append("su", "org.kde.KWin", 0u);
    kwin.call(request, dbus::Clock::now() + kDeadline);
    EXPECT_EQ(failure<std::runtime_error>(),
              "KWin offers no window capture on this session bus: its screenshot plugin "
              "(org.kde.KWin.ScreenShot2) is not loaded (org.freedesktop.DBus.Error.ServiceUnknown)");
}

struct WordedCase {
    const char* name;
    Answer answer;
    bool through_helper;  // KWin refuses the caller and answers the granted helper
    const char* message;  // the whole message: velvane's words, KWin's error name last
};
void PrintTo(const WordedCase& c, std::ostream* os) { *os << c.name; }

class InVelvanesWords : public StandIn, public testing::WithParamInterface<WordedCase> {};

// What KWin did, told in velvane's words whichever way the capture went, with no call or bus
// name of the plumbing; a KWin that quits mid-call is no timeout.
TEST_P(InVelvanesWords, SaysWhatKWinDid) {
    const auto& c = GetParam();
    serve(c.answer, c.through_helper ? kHelper : "");
    EXPECT_EQ(failure<std::runtime_error>(), c.message);
    // KWin got the call it quit during: the capture never failed before reaching it.
    EXPECT_EQ(fake_->calls().size(), c.through_helper ? 2u : 1u);
}

Answer quitting() {
    Answer answer;
    answer.quits = true;
    return answer;
}

const char* const kQuit =
    "KWin quit during velvane's capture of the window (it left the session bus without answering, "
    "org.freedesktop.DBus.Error.NoReply)";
const char* const kRefused =
    "KWin refused to capture the window: the stand-in's error (org.kde.KWin.ScreenShot2.Error.FileDescriptor)";

INSTANTIATE_TEST_SUITE_P(
    KWin, InVelvanesWords,
    testing::Values(WordedCase{"quits", quitting(), false, kQuit},
                    WordedCase{"quits_under_the_helper", quitting(), true, kQuit},
                    WordedCase{"refuses", error_answer("org.kde.KWin.ScreenShot2.Error.FileDescriptor"),
                               false, kRefused},
                    WordedCase{"refuses_the_helper",
                               error_answer("org.kde.KWin.ScreenShot2.Error.FileDescriptor"), true, kRefused}),
    [](const testing::TestParamInfo<WordedCase>& info) { return std::string(info.param.name); });

// KWin up to 6.7 refuses the test program (the interpreter, in the module) and lets the helper.
TEST_F(StandIn, TheGrantedHelperCapturesWhereTheCallerIsRefused) {
    serve({"", kFields, kQuad}, kHelper);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(values_of(capture()), kQuadRgb);
    const auto took = std::chrono::steady_clock::now() - start;
    const auto calls = fake_->calls();
    // The first call is velvane's own and is refused, the second is the helper's. The order
    // matters: the helper is the fallback, not the first choice.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].exe, kHelper);
    EXPECT_EQ(calls[1].exe, kHelper);
    EXPECT_EQ(calls[1].window_id, kWindow);
    std::printf("capture through the helper: %.1f ms\n",
                std::chrono::duration<double, std::milli>(took).count());
}

// The calling thread's numbers in German notation, as an application that takes the user's
// locale has them; a missing locale is a failure naming it, never a skipped case.
class GermanNumbers {
public:
    GermanNumbers() : german_(newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", nullptr)) {
        if (german_) previous_ = uselocale(german_);
    }
    ~GermanNumbers() {
        if (!german_) return;
        uselocale(previous_);
        freelocale(german_);
    }
    GermanNumbers(const GermanNumbers&) = delete;
    GermanNumbers& operator=(const GermanNumbers&) = delete;
    explicit operator bool() const { return german_ != nullptr; }

private:
    locale_t german_;
    locale_t previous_ = nullptr;
};

// Through the helper under a fractional scale of 1.5: KWin's 3x3 image of the 2x2 frame, the
// corners the frame's pixels, the rest grey.
TEST_F(StandIn, TheHelpersFractionalScaleIsReadInACommaDecimalLocale) {
    std::vector<unsigned char> image(3 * 3 * 4, 0x80);
    const unsigned char corners[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    const int corner_pixels[4] = {0, 2, 6, 8};
    for (int c = 0; c < 4; ++c) std::copy(corners[c], corners[c] + 4, image.begin() + corner_pixels[c] * 4);
    serve({"", with(raw_fields(3, 3, 12), d("scale", 1.5)), image}, kHelper);
    GermanNumbers german;
    ASSERT_TRUE(german) << "the de_DE.UTF-8 locale is missing here (Debian's locales-all holds it)";
    char written[8];
    std::snprintf(written, sizeof written, "%.1f", 1.5);
    ASSERT_STREQ(written, "1,5") << "the locale does not write a decimal comma";
    EXPECT_EQ(values_of(capture()), kQuadRgb);
}

TEST_F(StandIn, TheHelpersOwnErrorsComeThrough) {
    serve(error_answer("org.kde.KWin.ScreenShot2.Error.Cancelled"), kHelper);
    // KWin's refusal, in velvane's words as if KWin had answered velvane itself.
    const auto message = failure<std::runtime_error>();
    // The closing bracket and what follows are part of the search, so the error name has to be
    // followed directly by its explanation.
    EXPECT_NE(message.find("(org.kde.KWin.ScreenShot2.Error.Cancelled): KWin captures only while it "
                           "composites with OpenGL"),
              std::string::npos) << message;
}

TEST_F(StandIn, AnUngrantedHelperSaysWhatToRun) {
    // No program runs from this path, so velvane and the helper are both refused.
    serve({"", kFields, kQuad}, "/nowhere/granted");
    const auto message = failure<core::exceptions::PermissionDeniedException>();
    EXPECT_NE(message.find("run once: " + kHelper + " --grant"), std::string::npos) << message;
    EXPECT_NE(message.find("KWin from 6.8 needs nothing"), std::string::npos) << message;
}

TEST_F(StandIn, AMissingHelperSaysSo) {
    serve({"", kFields, kQuad}, "/nowhere/granted");
    // The exception type is the same as for a helper without a grant; only the message, which
    // names the path tried, tells them apart.
    const auto message =
        failure<core::exceptions::PermissionDeniedException>("/nowhere/velvane-kwin-capture");
    EXPECT_NE(message.find("not installed beside velvane (/nowhere/velvane-kwin-capture)"),
              std::string::npos) << message;
}

// The module looks for the helper beside its own file, whatever the current folder or PATH.
TEST(KWinCaptureHelper, IsLookedForBesideTheFileHoldingTheCode) {
    const auto program = std::filesystem::canonical("/proc/self/exe");
    const auto here = std::filesystem::current_path();
    // From the root folder, a lookup relative to the current folder would give another path than
    // the program's own.
    std::filesystem::current_path("/");
    EXPECT_EQ(installed_helper_path(), (program.parent_path() / "velvane-kwin-capture").string());
    // The checks above are EXPECTs, so a mismatch does not skip this and leave later tests in the
    // root folder.
    std::filesystem::current_path(here);
    EXPECT_EQ(default_capture_settings().helper, installed_helper_path());
}

struct HelperCase {
    const char* name;
    const char* script;   // the stand-in helper's shell commands
    const char* message;
};
void PrintTo(const HelperCase& c, std::ostream* os) { *os << c.name; }

class MisbehavingHelper : public StandIn, public testing::WithParamInterface<HelperCase> {};

// A helper that hangs, babbles or crashes is an error within the capture's time, never a hang.
TEST_P(MisbehavingHelper, IsAnErrorInTime) {
    // Refusing velvane's own call makes the capture turn to the helper script.
    serve({"", kFields, kQuad}, "/nowhere/granted");
    TemporaryFolder folder;
    const std::string helper = folder / "helper";
    // The unnamed stream closes at the end of the statement. That writes the script out, and it
    // matters for running it too: Linux refuses to execute a file that is still open for writing.
    std::ofstream(helper) << "#!/bin/sh\n" << GetParam().script << "\n";
    // A stream creates files without execute permission, so the script could not be started
    // without this.
    chmod(helper.c_str(), 0700);
    const auto message = failure<std::runtime_error>(helper);
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
}

// exec puts sleep in place of the shell, so the process velvane started is itself the one that
// hangs. In hangs_after_answering, >&- closes standard output: the reader sees its end while the
// process lives on, which separates waiting for the answer from waiting for the exit. In crashes,
// $$ is the shell's own process id, and 11 is SIGSEGV on Linux.
INSTANTIATE_TEST_SUITE_P(
    KWin, MisbehavingHelper,
    testing::Values(HelperCase{"hangs", "exec sleep 30", "did not answer in time"},
                    HelperCase{"hangs_after_answering", "echo failed x; exec sleep 30 >&-",
                               "did not end in time"},
                    HelperCase{"babbles", "echo hello", "answered something velvane does not read"},
                    HelperCase{"silent", "exit 0", "without a report"},
                    HelperCase{"crashes", "kill -SEGV $$", "ended by signal 11"}),
    [](const testing::TestParamInfo<HelperCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velvane::kwin
