// Refusals worded after the window manager's own name, read from its check window.
#include "x11/refusal.hpp"

#include "core/exceptions.hpp"
#include "x11/property.hpp"
#include "x11/requests.hpp"
#include "x11/title.hpp"

namespace velvane::x11 {
namespace {

constexpr std::uint32_t kNameWords = 64;

// The name the window manager gives its check window, or a description where it gives none.
std::string wm_name(const Connection& connection, const WmSupport& wm) {
    const auto& atoms = connection.atoms();
    auto name = get_property(connection, wm.check_window, atoms.net_wm_name, kNameWords);
    auto reply = tolerate(connection, name.answer());
    auto view = view_of(reply.get());
    std::string text;
    if (view.type == atoms.utf8_string && view.format == 8)
        text = utf8_text({reinterpret_cast<const char*>(view.data), view.size});
    return text.empty() ? "the window manager" : text;
}

}  // namespace

void refuse(const Connection& connection, const WmSupport& wm, const std::string& operation,
            const std::string& needs) {
    std::string why = wm.active ? wm_name(connection, wm) + " on " + connection.describe() +
                                      " does not support " + needs
                                : "no EWMH window manager runs on " + connection.describe();
    throw core::exceptions::PermissionDeniedException(why + ", so velvane cannot " + operation +
                                                      " there");
}

}  // namespace velvane::x11
