// Owned messages, and sd-bus's negative errno results turned into exceptions.
#include "dbus/message.hpp"

#include <cstring>

namespace velvane::dbus {

// Turns negative sd-bus results into exceptions and passes others through, so a call can be
// wrapped in place. Message pairs this with sole ownership of one reference, and its readers copy
// sd-bus's borrowed text into strings.
int check(int result, const char* what) {
    if (result < 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(-result));
    return result;
}

Message& Message::operator=(Message&& other) noexcept {
    if (this != &other) {
        // Drops the reference held so far; emptying `other` below keeps the new one from being
        // released twice.
        sd_bus_message_unref(message_);
        message_ = other.message_;
        other.message_ = nullptr;
    }
    return *this;
}

std::string Message::sender() const {
    const char* sender = message_ ? sd_bus_message_get_sender(message_) : nullptr;
    return sender ? sender : "";
}

std::string Message::read_string() {
    const char* value = nullptr;
    read("s", &value);
    return value ? value : "";
}

}  // namespace velvane::dbus
