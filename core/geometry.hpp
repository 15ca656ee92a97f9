// Integer screen geometry: points, strictly positive sizes and the four corners of a window.
#pragma once

#include <string>

namespace velvane::core {

class Point {
public:
    Point(int x, int y);

    int get_x() const { return x_; }
    int get_y() const { return y_; }

    // +, - and * wrap modulo 2^32; / truncates toward zero and rejects a zero component.
    Point operator+(const Point& other) const;
    Point operator-(const Point& other) const;
    Point operator*(const Point& other) const;
    Point operator/(const Point& other) const;
    bool operator==(const Point& other) const;
    bool operator!=(const Point& other) const;

    std::string to_string() const {
        return "Point(x = " + std::to_string(x_) + ", y = " + std::to_string(y_) + ")";
    }

private:
    int x_;
    int y_;
};

class Size {
public:
    // Throws InvalidSizeException unless both sides are at least 1.
    Size(int width, int height);

    int get_width() const noexcept { return width_; }
    int get_height() const noexcept { return height_; }

    bool operator==(const Size& other) const;
    bool operator!=(const Size& other) const;

    std::string to_string() const {
        return "Size(width = " + std::to_string(width_) + ", height = " + std::to_string(height_) +
               ")";
    }

private:
    int width_;
    int height_;
};

// Corners clockwise from the top-left; stored as given, they need not form a rectangle.
class QuadPoints {
public:
    QuadPoints(Point left_top, Point right_top, Point right_bottom, Point left_bottom)
        : left_top_(left_top),
          right_top_(right_top),
          right_bottom_(right_bottom),
          left_bottom_(left_bottom) {}

    Point get_left_top() { return left_top_; }
    Point get_right_top() { return right_top_; }
    Point get_right_bottom() { return right_bottom_; }
    Point get_left_bottom() { return left_bottom_; }

    std::string to_string() const {
        return "QuadPoints(left_top = " + left_top_.to_string() +
               ", right_top = " + right_top_.to_string() +
               ", right_bottom = " + right_bottom_.to_string() +
               ", left_bottom = " + left_bottom_.to_string() + ")";
    }

private:
    Point left_top_;
    Point right_top_;
    Point right_bottom_;
    Point left_bottom_;
};

}  // namespace velvane::core
