// How each simulated Win32 call enters the desktop: logged with its arguments, then hooked.
#pragma once

#include <cstdint>
#include <type_traits>

#include "windows/simulated/desktop.hpp"

namespace velvane::windows::simulated {

template <typename T>
std::intptr_t logged(T value) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<std::intptr_t>(value);
    else
        return static_cast<std::intptr_t>(value);
}

// False when the test planned a fault for this call: it then fails without effect.
template <typename... T>
bool enter(const char* name, T... args) {
    return desktop().enter(name, {logged(args)...});
}

}  // namespace velvane::windows::simulated
