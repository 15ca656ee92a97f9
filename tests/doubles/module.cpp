// velvane_doubles: a test-only module that hands fake windows and finders to velvane's bindings.
#include <memory>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "tests/doubles/doubles.hpp"

namespace py = pybind11;
using velvane::doubles::FakeFinder;
using velvane::doubles::FakeWindow;
using velvane::doubles::WindowSetup;

namespace {

// The bindings pass windows as the base class; the cast recovers the double and shares its
// ownership. A null pointer or another kind of window gives null here, which Python sees as a
// TypeError.
std::shared_ptr<FakeWindow> fake(const std::shared_ptr<velvane::core::Window>& window) {
    auto result = std::dynamic_pointer_cast<FakeWindow>(window);
    if (!result) throw py::type_error("not a window made by velvane_doubles");
    return result;
}

}  // namespace

PYBIND11_MODULE(velvane_doubles, m) {
    // Everything returned here crosses as velvane's own Window and Finder classes, so the
    // module must be imported after velvane.
    py::module_::import("velvane");

    m.def(
        "window",
        [](std::string title, int process_id, int left, int top, int width, int height, bool gone,
           bool empty, std::optional<py::array_t<unsigned char>> screenshot) {
            // Filled by position, so this order must follow the fields of WindowSetup; swapping
            // two of the ints would still compile and mix up their values.
            WindowSetup setup{std::move(title), process_id, left, top, width, height, gone, empty,
                            std::move(screenshot)};
            return std::shared_ptr<velvane::core::Window>(std::make_shared<FakeWindow>(setup));
        },
        py::arg("title") = "", py::arg("process_id") = 0, py::arg("left") = 0,
        py::arg("top") = 0, py::arg("width") = 100, py::arg("height") = 50,
        py::arg("gone") = false, py::arg("empty") = false, py::arg("screenshot") = py::none());

    m.def(
        "finder",
        [](const std::vector<std::shared_ptr<velvane::core::Window>>& windows, bool failing) {
            std::vector<std::shared_ptr<FakeWindow>> fakes;
            // A single foreign window throws before the finder is made. The finder holds the same
            // objects as the caller, so `queries` on a window also counts what was asked of it
            // through the finder.
            for (const auto& window : windows) fakes.push_back(fake(window));
            return std::shared_ptr<velvane::core::Finder>(
                std::make_shared<FakeFinder>(std::move(fakes), failing));
        },
        py::arg("windows"), py::arg("failing") = false);

    // Reads the field directly, so asking for the count does not raise it.
    m.def("queries", [](const std::shared_ptr<velvane::core::Window>& w) { return fake(w)->queries; });
    // Returns a copy: a list fetched earlier does not grow with later actions.
    m.def("actions", [](const std::shared_ptr<velvane::core::Window>& w) { return fake(w)->actions; });
    m.def("listings", [](const std::shared_ptr<velvane::core::Finder>& finder) {
        auto result = std::dynamic_pointer_cast<FakeFinder>(finder);
        if (!result) throw py::type_error("not a finder made by velvane_doubles");
        return result->listings;
    });
}
