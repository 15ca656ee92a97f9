// WindowGnome's screenshot: one call to the extension.
#include "gnome/capture.hpp"
#include "gnome/window.hpp"

namespace velvane::gnome {

core::Screenshot WindowGnome::get_screenshot() { return capture(*shell_, id_); }

}  // namespace velvane::gnome
