// Title decoding: UTF-8 repair, Latin-1, COMPOUND_TEXT, and the choice between the two properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "x11/title.hpp"

namespace velvane::x11 {
namespace {

constexpr std::string_view kFffd = "\xEF\xBF\xBD";

// Expected text for a number of U+FFFD in a row; the count matters, since the cases fix how many
// replacements a bad sequence yields.
std::string r(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += kFffd;
    return out;
}

struct TextCase {
    const char* name;
    // The decoder is part of the row, so one table runs UTF-8, Latin-1 and COMPOUND_TEXT through
    // the same check.
    std::string (*decode)(std::string_view);
    std::string input;
    std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextDecoding : public testing::TestWithParam<TextCase> {};

TEST_P(TextDecoding, GivesValidUtf8) {
    EXPECT_EQ(GetParam().decode(GetParam().input), GetParam().expected);
}

const std::string kUtf8Check = "\xE2\x9C\x93";  // U+2713

// A sequence cut short gives one U+FFFD for its valid start: E2 9C becomes one. Bytes that can
// never begin or continue a valid sequence give one each, so the surrogate ED A0 80 becomes three.
// In double-byte sets a pair counts as one character: B0 A1 B0 A2 becomes two. The extended
// segment's length bytes 80 86 mean 0 * 128 + 6, covering "koi8", 02 and C1, so the "x" after them
// is plain text again. Literals are split where a following letter would be read as another hex
// digit, and inputs with a NUL pass their length explicitly.
INSTANTIATE_TEST_SUITE_P(
    Titles, TextDecoding,
    testing::Values(
        TextCase{"utf8_ascii", utf8_text, "plain", "plain"},
        TextCase{"utf8_multibyte", utf8_text, "Gr\xC3\xBC\xC3\x9F" "e " + kUtf8Check + " \xF0\x9F\x98\x80",
                 "Gr\xC3\xBC\xC3\x9F" "e " + kUtf8Check + " \xF0\x9F\x98\x80"},
        TextCase{"utf8_stray_byte", utf8_text, "a\xFFz", "a" + r(1) + "z"},
        TextCase{"utf8_truncated_at_end", utf8_text, "a\xE2\x9C", "a" + r(1)},
        TextCase{"utf8_overlong", utf8_text, "\xC0\xAF", r(2)},
        TextCase{"utf8_surrogate", utf8_text, "\xED\xA0\x80", r(3)},
        TextCase{"utf8_past_max", utf8_text, "\xF4\x90\x80\x80", r(4)},
        TextCase{"utf8_cut_sequence_then_ascii", utf8_text, "\xE2\x9Cx", r(1) + "x"},
        TextCase{"utf8_stops_at_nul", utf8_text, std::string("ab\0cd", 5), "ab"},
        TextCase{"latin1", latin1_text, "Caf\xE9 \xFF", "Caf\xC3\xA9 \xC3\xBF"},
        TextCase{"latin1_stops_at_nul", latin1_text, std::string("\xE9\0\xE9", 3), "\xC3\xA9"},
        TextCase{"ct_ascii", compound_text, "xterm", "xterm"},
        TextCase{"ct_latin1_right_half", compound_text, "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        TextCase{"ct_utf8_segment", compound_text, "a\x1B%G" + kUtf8Check + "\x1B%@b",
                 "a" + kUtf8Check + "b"},
        TextCase{"ct_unterminated_utf8_segment", compound_text, "\x1B%G" + kUtf8Check,
                 kUtf8Check},
        TextCase{"ct_invalid_utf8_in_segment", compound_text, "\x1B%G\xFF\x1B%@", r(1)},
        TextCase{"ct_explicit_latin1_designation", compound_text, "\x1B-A\xE9\x1B(B!",
                 "\xC3\xA9!"},
        TextCase{"ct_other_94_set", compound_text, "\x1B)I\xB1\xB2", r(2)},
        TextCase{"ct_other_96_set", compound_text, "\x1B-L\xB1", r(1)},
        TextCase{"ct_double_byte_set", compound_text, "\x1B$)B\xB0\xA1\xB0\xA2ok", r(2) + "ok"},
        TextCase{"ct_double_byte_in_gl_then_ascii", compound_text, "\x1B$(B\x30\x21\x1B(Bok",
                 r(1) + "ok"},
        TextCase{"ct_extended_segment", compound_text,
                 std::string("\x1B%/1\x80\x86" "koi8\x02\xC1", 12) + "x", r(1) + "x"},
        TextCase{"ct_direction_changes", compound_text, "\x9B" "1]ab\x9B]", "ab"},
        TextCase{"ct_controls", compound_text, "a\tb\nc\x01", "a\tb\nc" + r(1)},
        TextCase{"ct_truncated_escape", compound_text, "a\x1B%", "a" + r(1)},
        TextCase{"ct_stops_at_nul", compound_text, std::string("a\0b", 3), "a"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// decode_title() receives the atoms as arguments, so any distinct numbers will do and no server is
// needed. These lie above the predefined atoms and cannot be mistaken for XCB_ATOM_STRING.
constexpr xcb_atom_t kUtf8String = 300;
constexpr xcb_atom_t kCompoundText = 301;
constexpr xcb_atom_t kOther = 302;

// The view keeps a pointer into the string, so a temporary must not be passed in a table row: it
// would be gone before the test runs. The size is in bytes whatever the format.
PropertyView text(xcb_atom_t type, const std::string& bytes, std::uint8_t format = 8) {
    return {type, format, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

struct ChoiceCase {
    const char* name;
    // A default view, written {} in the table, stands for a property the window does not have.
    PropertyView net_wm_name;
    PropertyView wm_name;
    std::string expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class TitleChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(TitleChoice, PicksTheUsableProperty) {
    EXPECT_EQ(decode_title(GetParam().net_wm_name, GetParam().wm_name, {kUtf8String, kCompoundText}),
              GetParam().expected);
}

// The views point into these, so they outlive the cases.
const std::string kNet = "net \xE2\x9C\x93", kLatin = "lat \xE9", kWide = "wide", kAcute = "\xE9",
                  kEmpty, kX = "x";

// An empty _NET_WM_NAME of the right type still wins over WM_NAME, whereas one of the wrong type
// or format is passed over. The type of WM_NAME picks the decoder, and an unknown type gives an
// empty title. The rows of wrong format use the four bytes of "wide", which make whole items at 16
// and at 32 bits, so the format alone is the ground for refusal.
INSTANTIATE_TEST_SUITE_P(
    Titles, TitleChoice,
    testing::Values(
        ChoiceCase{"net_wm_name_first", text(kUtf8String, kNet), text(XCB_ATOM_STRING, kLatin), kNet},
        ChoiceCase{"empty_net_wm_name_counts", text(kUtf8String, kEmpty), text(XCB_ATOM_STRING, kLatin), ""},
        ChoiceCase{"net_wm_name_of_wrong_type", text(XCB_ATOM_STRING, kNet),
                   text(XCB_ATOM_STRING, kLatin), "lat \xC3\xA9"},
        ChoiceCase{"net_wm_name_of_wrong_format", text(kUtf8String, kWide, 16),
                   text(XCB_ATOM_STRING, kLatin), "lat \xC3\xA9"},
        ChoiceCase{"wm_name_string", {}, text(XCB_ATOM_STRING, kLatin), "lat \xC3\xA9"},
        ChoiceCase{"wm_name_utf8", {}, text(kUtf8String, kNet), kNet},
        ChoiceCase{"wm_name_compound_text", {}, text(kCompoundText, kAcute), "\xC3\xA9"},
        ChoiceCase{"wm_name_unknown_type", {}, text(kOther, kX), ""},
        ChoiceCase{"wm_name_wrong_format", {}, text(XCB_ATOM_STRING, kWide, 32), ""},
        ChoiceCase{"neither", {}, {}, ""}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velvane::x11
