// Point arithmetic at the edges of the 32-bit range, Size validation and the text forms.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>

#include "core/exceptions.hpp"
#include "core/geometry.hpp"

using velvane::core::Point;
using velvane::core::QuadPoints;
using velvane::core::Size;

namespace {

// Runs point arithmetic from a table of operands and expected results, then checks division by
// zero, comparison, the limits of Size and the text forms. Each table row names its operator by a
// character, which apply turns into the real operator before both coordinates are compared.
// Results outside the 32-bit range must wrap around, and quotients are cut toward zero.
struct ArithmeticCase {
    const char* name;
    char op;
    Point left, right, expected;
};

class PointArithmetic : public testing::TestWithParam<ArithmeticCase> {};

// Any character other than plus, minus and star divides, so a new operator needs its own case
// here.
Point apply(char op, const Point& a, const Point& b) {
    switch (op) {
        case '+': return a + b;
        case '-': return a - b;
        case '*': return a * b;
        default: return a / b;
    }
}

TEST_P(PointArithmetic, GivesTheWrappedOrTruncatedValue) {
    const auto& c = GetParam();
    Point result = apply(c.op, c.left, c.right);
    EXPECT_EQ(result.get_x(), c.expected.get_x());
    EXPECT_EQ(result.get_y(), c.expected.get_y());
}

// INT_MAX + 1 wraps to INT_MIN, and 65536 * 65536 = 2^32 leaves 0 in the low 32 bits. -7 / 2 gives
// -3, not the -4 of rounding down. INT_MIN / -1 would be 2^31, one above INT_MAX, and must wrap to
// INT_MIN; plain int division is undefined there, as is plain signed overflow in the other
// wrapping rows, so the operators cannot simply use int arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointArithmetic,
    testing::Values(
        ArithmeticCase{"add_wraps", '+', {INT_MAX, INT_MIN}, {1, -1}, {INT_MIN, INT_MAX}},
        ArithmeticCase{"sub", '-', {3, 4}, {5, 5}, {-2, -1}},
        ArithmeticCase{"sub_wraps", '-', {INT_MIN, INT_MAX}, {1, -1}, {INT_MAX, INT_MIN}},
        ArithmeticCase{"mul_componentwise", '*', {3, 4}, {-2, 5}, {-6, 20}},
        ArithmeticCase{"mul_wraps", '*', {65536, INT_MIN}, {65536, -1}, {0, INT_MIN}},
        ArithmeticCase{"div_truncates", '/', {-7, 7}, {2, 2}, {-3, 3}},
        ArithmeticCase{"div_negative_divisor", '/', {7, -7}, {-2, 2}, {-3, -3}},
        ArithmeticCase{"div_zero_dividend", '/', {0, 0}, {1, 1}, {0, 0}},
        ArithmeticCase{"div_min_by_minus_one_wraps", '/', {INT_MIN, INT_MIN}, {-1, 1},
                       {INT_MIN, INT_MIN}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PointDivision, AnyZeroComponentThrowsInvalidArgument) {
    // A zero in either coordinate is enough, even when the other could be divided.
    for (Point divisor : {Point(0, 5), Point(5, 0), Point(0, 0)}) {
        try {
            (void)(Point(1, 2) / divisor);
            ADD_FAILURE() << "no exception for " << divisor.to_string();
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Division by zero in Point coordinates");
        }
    }
}

TEST(PointComparison, EqualityAndItsNegation) {
    EXPECT_TRUE(Point(1, 2) == Point(1, 2));
    EXPECT_FALSE(Point(1, 2) == Point(2, 1));
    EXPECT_TRUE(Point(1, 2) != Point(2, 1));
    // The sides are told apart: 2x3 and 3x2 cover the same area but are not equal.
    EXPECT_TRUE(Size(2, 3) == Size(2, 3));
    EXPECT_TRUE(Size(2, 3) != Size(3, 2));
}

TEST(SizeConstruction, AcceptsTheWholePositiveRange) {
    EXPECT_EQ(Size(1, 1).get_width(), 1);
    // Both sides at INT_MAX are accepted, so validation must not multiply them as ints.
    EXPECT_EQ(Size(INT_MAX, INT_MAX).get_height(), INT_MAX);
}

TEST(SizeConstruction, RejectsZeroAndNegativeSidesNamingBoth) {
    struct Case {
        int width, height;
        const char* message;
    };
    // The message carries both values even when one of them is fine, so each row spells out the
    // pair.
    for (auto c : {Case{0, 1, "Invalid width(0) or height(1)"},
                   Case{1, 0, "Invalid width(1) or height(0)"},
                   Case{-1, 5, "Invalid width(-1) or height(5)"},
                   Case{0, -3, "Invalid width(0) or height(-3)"},
                   Case{5, 0, "Invalid width(5) or height(0)"},
                   Case{INT_MIN, 1, "Invalid width(-2147483648) or height(1)"}}) {
        try {
            // The temporary is thrown away; only the constructor's check matters.
            Size(c.width, c.height);
            ADD_FAILURE() << c.message;
        } catch (const velvane::core::exceptions::InvalidSizeException& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(TextForms, MatchTheDocumentedLayout) {
    EXPECT_EQ(Point(0, -1).to_string(), "Point(x = 0, y = -1)");
    EXPECT_EQ(Size(800, 600).to_string(), "Size(width = 800, height = 600)");
    // The corners run clockwise from the left top, and the text lists them in the order the
    // constructor takes them.
    EXPECT_EQ(QuadPoints({0, 0}, {10, 0}, {10, 5}, {0, 5}).to_string(),
              "QuadPoints(left_top = Point(x = 0, y = 0), right_top = Point(x = 10, y = 0), "
              "right_bottom = Point(x = 10, y = 5), left_bottom = Point(x = 0, y = 5))");
}

}  // namespace
