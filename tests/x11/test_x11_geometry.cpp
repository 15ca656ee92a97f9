// Geometry decoders: property views, frame extents, size limits and the outer rectangle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "x11/hints.hpp"
#include "x11/property.hpp"

namespace velvane::x11 {
namespace {

// The view borrows the vector's storage, so the vector must outlive the decoding. The size counts
// 4 bytes per item whatever the format says: the "wrong_format" row still hands over 16 bytes
// labelled as format 8, which leaves the label as the only thing to refuse.
PropertyView cardinals(xcb_atom_t type, const std::vector<std::uint32_t>& items, std::uint8_t format = 32) {
    return {type, format, reinterpret_cast<const std::uint8_t*>(items.data()), items.size() * 4};
}

struct ExtentsCase {
    const char* name;
    xcb_atom_t type;
    std::uint8_t format;
    std::vector<std::uint32_t> items;
    FrameExtents expected;
};

void PrintTo(const ExtentsCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

// GoogleTest finds a PrintTo by argument-dependent lookup, which does not see into an unnamed
// namespace nested in the type's own. The unnamed namespace is therefore closed before these three
// printers and opened again after them; moved inside, they could be passed over in favour of a
// byte dump.
void PrintTo(const FrameExtents& e, std::ostream* os) {
    *os << "{left " << e.left << ", right " << e.right << ", top " << e.top << ", bottom " << e.bottom << "}";
}

void PrintTo(const SizeLimits& l, std::ostream* os) {
    *os << "{min " << l.min_width << "x" << l.min_height << ", max " << l.max_width << "x" << l.max_height << "}";
}

// The four numbers are edges, not a position and a size: a 300 by 200 box at (100, 120) prints as
// (100, 120)-(400, 320).
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

namespace {

class Extents : public testing::TestWithParam<ExtentsCase> {};

TEST_P(Extents, AreReadOnlyFromFourCardinals) {
    const auto& c = GetParam();
    EXPECT_EQ(frame_extents(cardinals(c.type, c.items, c.format)), c.expected);
}

// The items come in the order left, right, top, bottom. Refusal is all or nothing: with three
// items, or with one value of 0xFFFFFFFF among four, the result is the default FrameExtents and
// not the sides that could be read.
INSTANTIATE_TEST_SUITE_P(
    Geometry, Extents,
    testing::Values(ExtentsCase{"four", XCB_ATOM_CARDINAL, 32, {1, 2, 20, 4}, {1, 2, 20, 4}},
                    ExtentsCase{"three", XCB_ATOM_CARDINAL, 32, {1, 2, 20}, {}},
                    ExtentsCase{"wrong_type", XCB_ATOM_INTEGER, 32, {1, 2, 20, 4}, {}},
                    ExtentsCase{"wrong_format", XCB_ATOM_CARDINAL, 8, {1, 2, 20, 4}, {}},
                    ExtentsCase{"unbelievable", XCB_ATOM_CARDINAL, 32, {1, 2, 0xFFFFFFFF, 4}, {}}),
    [](const testing::TestParamInfo<ExtentsCase>& info) { return std::string(info.param.name); });

struct LimitsCase {
    const char* name;
    xcb_atom_t type;
    std::vector<std::uint32_t> items;
    // A side without a usable hint stays 0, as both maximum sides do in "min_only".
    SizeLimits expected;
};

void PrintTo(const LimitsCase& c, std::ostream* os) { *os << c.name; }

class Limits : public testing::TestWithParam<LimitsCase> {};

// The format is left at its default of 32, so these rows vary just the type, the flags, the fields
// and the length.
TEST_P(Limits, ComeFromTheFlaggedFields) {
    const auto& c = GetParam();
    EXPECT_EQ(size_limits(cardinals(c.type, c.items)), c.expected);
}

// Lays out a WM_SIZE_HINTS property as 32-bit words: the flags at index 0, four words left at 0,
// the minimum size at 5 and 6, the maximum size at 7 and 8, then zeros up to the length.
std::vector<std::uint32_t> hints(std::uint32_t flags, std::uint32_t min_w, std::uint32_t min_h,
                                 std::uint32_t max_w, std::uint32_t max_h, std::size_t length = 18) {
    std::vector<std::uint32_t> items{flags, 0, 0, 0, 0, min_w, min_h, max_w, max_h};
    // This cuts as well as pads. A length of 15 or 18 adds zeros, while a length of 8 drops the
    // maximum height at index 8.
    items.resize(length, 0);
    return items;
}

// Bits 4 and 5 of the flags word, 16 and 32, say that the minimum and the maximum size are set;
// "both" passes 48.
constexpr std::uint32_t kMin = 1u << 4, kMax = 1u << 5;

// Values count only when their flag is set, so "unflagged" yields nothing from the same numbers as
// "both". In "too_short" the minimum is flagged and present at words 5 and 6, yet the short
// property is refused as a whole. A negative value costs only its own side: 0xFFFFFFFF is -1 as a
// signed word and becomes 0, while the height of 10 beside it is kept.
INSTANTIATE_TEST_SUITE_P(
    Geometry, Limits,
    testing::Values(
        LimitsCase{"both", XCB_ATOM_WM_SIZE_HINTS, hints(kMin | kMax, 150, 100, 600, 500), {150, 100, 600, 500}},
        LimitsCase{"min_only", XCB_ATOM_WM_SIZE_HINTS, hints(kMin, 150, 100, 600, 500), {150, 100, 0, 0}},
        LimitsCase{"unflagged", XCB_ATOM_WM_SIZE_HINTS, hints(0, 150, 100, 600, 500), {}},
        LimitsCase{"old_fifteen_fields", XCB_ATOM_WM_SIZE_HINTS, hints(kMax, 0, 0, 640, 480, 15), {0, 0, 640, 480}},
        LimitsCase{"too_short", XCB_ATOM_WM_SIZE_HINTS, hints(kMin, 150, 100, 0, 0, 8), {}},
        LimitsCase{"negative_ignored", XCB_ATOM_WM_SIZE_HINTS, hints(kMin, 0xFFFFFFFF, 10, 0, 0), {0, 10, 0, 0}},
        LimitsCase{"wrong_type", XCB_ATOM_CARDINAL, hints(kMin, 150, 100, 0, 0), {}}),
    [](const testing::TestParamInfo<LimitsCase>& info) { return std::string(info.param.name); });

// The position is that of the area inside the border. Left is 101 - 1 - 2 = 98 and top 120 - 1 -
// 20 = 99; right is 101 + 300 + 1 + 3 = 405 and bottom 120 + 200 + 1 + 4 = 325.
TEST(OuterRect, GrowsTheInsideByBorderAndFrame) {
    EXPECT_EQ(outer_rect(101, 120, 300, 200, 1, {2, 3, 20, 4}), (Rect{98, 99, 405, 325}));
}

struct WithinFrameCase {
    const char* name;
    FrameExtents claimed;
    Rect frame;
    FrameExtents expected;
};

void PrintTo(const WithinFrameCase& c, std::ostream* os) { *os << c.name; }

class WithinFrame : public testing::TestWithParam<WithinFrameCase> {};

// The window's border box is (100, 120)-(400, 320) in every case.
TEST_P(WithinFrame, KeepsEachExtentToTheRoomTheFrameLeaves) {
    const auto& c = GetParam();
    EXPECT_EQ(within_frame(c.claimed, Rect{100, 120, 400, 320}, c.frame), c.expected);
}

// The frame (98, 100)-(403, 324) leaves 2 on the left, 3 on the right, 20 above and 4 below, and
// each result is the smaller of the claim and that room. A negative room counts as 0: a frame
// ending at 140 leaves 140 - 320 = -180 below the window, so the bottom extent is 0.
INSTANTIATE_TEST_SUITE_P(
    Geometry, WithinFrame,
    testing::Values(
        WithinFrameCase{"true_extents", {2, 3, 20, 4}, {98, 100, 403, 324}, {2, 3, 20, 4}},
        WithinFrameCase{"forged_extents", {1000, 1000, 1000, 1000}, {98, 100, 403, 324}, {2, 3, 20, 4}},
        WithinFrameCase{"smaller_than_the_room", {1, 1, 1, 1}, {98, 100, 403, 324}, {1, 1, 1, 1}},
        // A shaded frame ends above the window's bottom edge.
        WithinFrameCase{"frame_short_of_a_side", {2, 3, 20, 4}, {98, 100, 403, 140}, {2, 3, 20, 0}},
        WithinFrameCase{"frame_is_the_window", {2, 3, 20, 4}, {100, 120, 400, 320}, {}}),
    [](const testing::TestParamInfo<WithinFrameCase>& info) { return std::string(info.param.name); });

TEST(OuterRect, ClampsIntoInt) {
    EXPECT_EQ(to_int(std::int64_t{1} << 40), 2147483647);
    // The lowest int is written as a subtraction because 2147483648 does not fit a 32-bit int, so
    // negating that literal would give a wider type.
    EXPECT_EQ(to_int(-(std::int64_t{1} << 40)), -2147483647 - 1);
}

// A reply as the server sends it: the header, then value_len items padded to 4 bytes.
std::unique_ptr<xcb_get_property_reply_t, void (*)(void*)> reply(std::uint8_t format, std::uint32_t items,
                                                                 std::uint32_t carried_words) {
    // The header and its data share one block, as in a reply from xcb, which the caller releases
    // with free; hence calloc here and std::free as the deleter. The data bytes stay zero, since
    // the tests look at where the view points and not at the contents.
    auto* raw = static_cast<xcb_get_property_reply_t*>(
        std::calloc(1, sizeof(xcb_get_property_reply_t) + carried_words * 4));
    raw->response_type = 1;
    raw->format = format;
    raw->type = XCB_ATOM_STRING;
    raw->value_len = items;
    // The two lengths use different units: value_len counts items of the given format, length
    // counts 4-byte words. Five items of format 8 take 5 bytes and travel in 2 words.
    raw->length = carried_words;
    return {raw, std::free};
}

// A reply (or none) and the view made of it: accepted, it names the reply's own bytes;
// refused, it is the empty view.
struct ViewCase {
    const char* name;
    bool absent;
    std::uint8_t format;
    std::uint32_t items, carried_words;
    std::size_t size;  // bytes; 0 for a refused reply
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class View : public testing::TestWithParam<ViewCase> {};

TEST_P(View, TakesAReplyWhoseFormatIsKnownAndWhoseLengthFitsItsData) {
    const auto& c = GetParam();
    auto r = reply(c.format, c.items, c.carried_words);
    const auto view = view_of(c.absent ? nullptr : r.get());
    // A size of 0 marks a row that expects refusal, so an accepted reply with no items cannot be
    // expressed in this table.
    if (c.size == 0) {
        EXPECT_EQ(view.type, static_cast<xcb_atom_t>(XCB_NONE));
        EXPECT_EQ(view.data, nullptr);
        EXPECT_EQ(view.size, 0u);
        return;
    }
    EXPECT_EQ(view.type, static_cast<xcb_atom_t>(XCB_ATOM_STRING));
    EXPECT_EQ(view.format, c.format);
    // One header past the start is the first data byte. The view copies nothing, so the reply must
    // stay alive for as long as the view is used.
    EXPECT_EQ(view.data, reinterpret_cast<const std::uint8_t*>(r.get() + 1));
    EXPECT_EQ(view.size, c.size);
}

// Two words carry 8 bytes. Five items of 1 byte fit, two items of 4 bytes fill them exactly, and
// three items of 4 bytes would need 12, so that reply is refused.
INSTANTIATE_TEST_SUITE_P(
    PropertyView, View,
    testing::Values(ViewCase{"bytes_that_fit", false, 8, 5, 2, 5},
                    ViewCase{"words_filling_the_data", false, 32, 2, 2, 8},
                    ViewCase{"length_past_the_data", false, 32, 3, 2, 0},
                    ViewCase{"odd_format", false, 7, 1, 1, 0},
                    ViewCase{"absent", true, 8, 5, 2, 0}),
    [](const testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velvane::x11
