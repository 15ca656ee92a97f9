// The errors velvane's core and backends throw; the binding layer maps each to a Python class.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>

namespace velvane::core::exceptions {

class InvalidSizeException : public std::invalid_argument {
public:
    InvalidSizeException(int width, int height)
        : std::invalid_argument("Invalid width(" + std::to_string(width) + ") or height(" +
                                std::to_string(height) + ")") {}
};

class WindowDoesNotValidException : public std::runtime_error {
public:
    explicit WindowDoesNotValidException(const std::string& message) : std::runtime_error(message) {}
};

class WindowDoesNotFoundException : public std::runtime_error {
public:
    explicit WindowDoesNotFoundException(const std::string& message) : std::runtime_error(message) {}
};

// The system refuses the operation: the Wayland backend throws it where the compositor gives
// clients no way to do what was asked (its message names the compositor and what is missing).
class PermissionDeniedException : public std::runtime_error {
public:
    PermissionDeniedException() : std::runtime_error("") {}
    explicit PermissionDeniedException(const std::string& message) : std::runtime_error(message) {}
};

// C++ callers catch by the standard bases: a bad value is a std::invalid_argument, a
// window's or the desktop's state a std::runtime_error, never both.
static_assert(std::is_base_of_v<std::invalid_argument, InvalidSizeException> &&
              !std::is_base_of_v<std::runtime_error, InvalidSizeException>);
static_assert(std::is_base_of_v<std::runtime_error, WindowDoesNotValidException> &&
              std::is_base_of_v<std::runtime_error, WindowDoesNotFoundException> &&
              std::is_base_of_v<std::runtime_error, PermissionDeniedException>);
static_assert(!std::is_base_of_v<std::logic_error, WindowDoesNotValidException>);

}  // namespace velvane::core::exceptions
