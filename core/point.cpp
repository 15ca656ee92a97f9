// Point arithmetic in 32-bit two's complement, free of signed-overflow undefined behaviour.
#include "core/geometry.hpp"

#include <cstdint>
#include <stdexcept>

namespace velvane::core {
namespace {

// Unsigned arithmetic wraps by definition; the conversion back is modular since C++20 and
// on every compiler velvane supports before it.
int wrap(std::uint32_t value) { return static_cast<int>(value); }
std::uint32_t bits(int value) { return static_cast<std::uint32_t>(value); }

// INT_MIN / -1 overflows (and traps on x86); its wrapped quotient is INT_MIN itself.
int divide(int dividend, int divisor) {
    if (divisor == -1) return wrap(0u - bits(dividend));
    return dividend / divisor;
}

}  // namespace

Point::Point(int x, int y) : x_(x), y_(y) {}

Point Point::operator+(const Point& other) const {
    return {wrap(bits(x_) + bits(other.x_)), wrap(bits(y_) + bits(other.y_))};
}

Point Point::operator-(const Point& other) const {
    return {wrap(bits(x_) - bits(other.x_)), wrap(bits(y_) - bits(other.y_))};
}

Point Point::operator*(const Point& other) const {
    return {wrap(bits(x_) * bits(other.x_)), wrap(bits(y_) * bits(other.y_))};
}

Point Point::operator/(const Point& other) const {
    if (other.x_ == 0 || other.y_ == 0)
        throw std::invalid_argument("Division by zero in Point coordinates");
    return {divide(x_, other.x_), divide(y_, other.y_)};
}

bool Point::operator==(const Point& other) const { return x_ == other.x_ && y_ == other.y_; }

bool Point::operator!=(const Point& other) const { return !(*this == other); }

}  // namespace velvane::core
