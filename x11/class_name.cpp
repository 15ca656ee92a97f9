// Reading WM_CLASS by its length, never past its value.
#include "x11/class_name.hpp"

#include <string_view>

#include "x11/title.hpp"

namespace velvane::x11 {

std::string class_name(const PropertyView& wm_class, xcb_atom_t utf8_string) {
    if (wm_class.format != 8) return "";
    bool latin1 = wm_class.type == XCB_ATOM_STRING;
    if (!latin1 && wm_class.type != utf8_string) return "";
    std::string_view value(reinterpret_cast<const char*>(wm_class.data), wm_class.size);
    auto end_of_instance = value.find('\0');
    if (end_of_instance == std::string_view::npos) return "";
    // The decoders stop at the class's own NUL, or at the value's end where a client left it out.
    auto rest = value.substr(end_of_instance + 1);
    return latin1 ? latin1_text(rest) : utf8_text(rest);
}

}  // namespace velvane::x11
