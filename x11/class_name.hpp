// The class part of WM_CLASS.
#pragma once

#include <string>

#include <xcb/xcb.h>

#include "x11/property.hpp"

namespace velvane::x11 {

// WM_CLASS holds two NUL-terminated strings, the instance and the class; this is the class,
// as valid UTF-8 (STRING is Latin-1; a UTF8_STRING some clients set is read as UTF-8). ""
// for a property of another type or format, or one that holds no second string.
std::string class_name(const PropertyView& wm_class, xcb_atom_t utf8_string);

}  // namespace velvane::x11
