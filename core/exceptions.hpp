// The errors velvane's core and backends throw; the binding layer maps each to a Python class.
#pragma once

#include <stdexcept>
#include <string>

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

}  // namespace velvane::core::exceptions
