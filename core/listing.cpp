// The rules every finder query shares: what a title match is, and the error of finding none.
#include "core/listing.hpp"

#include "core/exceptions.hpp"

namespace velvane::core {

namespace {
constexpr const char* kNotFound = "Window does not found";
}  // namespace

void throw_window_not_found() { throw exceptions::WindowDoesNotFoundException(kNotFound); }

void throw_window_not_found(const std::string& reason) {
    throw exceptions::WindowDoesNotFoundException(std::string(kNotFound) + " (" + reason + ")");
}

bool title_holds(const std::string& title, const std::string& text) {
    return title.find(text) != std::string::npos;
}

}  // namespace velvane::core
