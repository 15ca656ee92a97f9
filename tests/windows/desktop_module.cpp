// velvane_desktop: a test-only module that populates and inspects the simulated Win32 desktop.
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "windows/simulated/desktop.hpp"

namespace py = pybind11;
namespace sim = velvane::windows::simulated;

namespace {

using Rect = std::tuple<LONG, LONG, LONG, LONG>;
using Extent = std::optional<std::pair<LONG, LONG>>;

// Window handles cross into Python as plain integers. This and `number` are the two directions of
// that conversion.
HWND handle(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }
std::uintptr_t number(HWND hwnd) { return sim::key(hwnd); }
Rect as_tuple(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// Python's None arrives as an empty optional and stays one, so the window is set up without that
// track size.
std::optional<sim::Extent> extent(const Extent& value) {
    if (!value) return std::nullopt;
    return sim::Extent{value->first, value->second};
}

std::uintptr_t create(const std::u16string& title, DWORD process_id, const Rect& rect,
                      bool visible, const Extent& min_track, const Extent& max_track,
                      std::uint32_t color, bool accepts_close, bool hung,
                      const std::u16string& class_name) {
    sim::WindowSetup setup;
    setup.title = title;
    setup.class_name = class_name;
    setup.process_id = process_id;
    setup.rect = {std::get<0>(rect), std::get<1>(rect), std::get<2>(rect), std::get<3>(rect)};
    setup.visible = visible;
    setup.min_track = extent(min_track);
    setup.max_track = extent(max_track);
    setup.color = color;
    setup.accepts_close = accepts_close;
    setup.hung = hung;
    return number(sim::desktop().create(setup));
}

// An (height, width, 3) RGB image becomes the window's content from its top-left corner.
void paint(std::uintptr_t hwnd, const py::array_t<std::uint8_t, py::array::c_style>& rgb) {
    // array_t already converts the input to contiguous uint8, so only the shape is left to check.
    // It is checked before unchecked<3>, whose element reads have no bounds check: with two
    // channels, view(y, x, 2) would read outside the pixel.
    if (rgb.ndim() != 3 || rgb.shape(2) != 3) throw py::value_error("expected (h, w, 3) uint8");
    auto view = rgb.unchecked<3>();
    // Pixels are packed row by row as 0xRRGGBB, so (0x20, 0xA0, 0x40) becomes 0x20A040.
    std::vector<std::uint32_t> image;
    for (py::ssize_t y = 0; y < view.shape(0); ++y)
        for (py::ssize_t x = 0; x < view.shape(1); ++x)
            image.push_back(std::uint32_t{view(y, x, 0)} << 16 | std::uint32_t{view(y, x, 1)} << 8 |
                            view(y, x, 2));
    // Only the width goes along, and the number of rows follows from the length of the pixel list.
    sim::desktop().paint(handle(hwnd), static_cast<LONG>(rgb.shape(1)), std::move(image));
}

// Any state other than minimized and maximized is reported as "normal".
std::string state_name(sim::ShowState state) {
    switch (state) {
    case sim::ShowState::minimized: return "minimized";
    case sim::ShowState::maximized: return "maximized";
    default: return "normal";
    }
}

// Returns a copy of the log, so a list already held in Python does not change with later calls or
// with clear_calls.
std::vector<std::pair<std::string, std::vector<std::intptr_t>>> calls() {
    std::vector<std::pair<std::string, std::vector<std::intptr_t>>> result;
    for (const auto& call : sim::desktop().calls) result.emplace_back(call.name, call.args);
    return result;
}

// A reference to the live window, not a copy, so report_text_length below can write through it. Do
// not keep it past a call that may destroy the window.
sim::SimulatedWindow& window(std::uintptr_t hwnd) { return sim::desktop().window(handle(hwnd)); }

}  // namespace

PYBIND11_MODULE(velvane_desktop, m) {
    m.doc() = "Populates and inspects the simulated Win32 desktop under velvane's test build";
    m.def("reset", [] { sim::desktop().reset(); });
    m.def("create", &create, py::arg("title") = u"", py::arg("process_id") = 0,
          py::arg("rect") = Rect{0, 0, 100, 100}, py::arg("visible") = true,
          py::arg("min_track") = py::none(), py::arg("max_track") = py::none(),
          py::arg("color") = 0xFFFFFF, py::arg("accepts_close") = true, py::arg("hung") = false,
          py::arg("class_name") = u"velvane_simulated");
    m.def("destroy", [](std::uintptr_t hwnd) { sim::desktop().destroy(handle(hwnd)); });
    m.def("set_title", [](std::uintptr_t hwnd, const std::u16string& title) {
        sim::desktop().set_title(handle(hwnd), title);
    });
    // Any code units, unpaired surrogates included, which a Python str cannot carry here.
    m.def("set_title_units", [](std::uintptr_t hwnd, const std::vector<std::uint16_t>& units) {
        sim::desktop().set_title(handle(hwnd), std::u16string(units.begin(), units.end()));
    });
    m.def("paint", &paint);
    m.def("exists", [](std::uintptr_t hwnd) { return sim::desktop().find(handle(hwnd)) != nullptr; });
    m.def("state", [](std::uintptr_t hwnd) { return state_name(window(hwnd).state); });
    m.def("rect", [](std::uintptr_t hwnd) { return as_tuple(window(hwnd).rect); });
    m.def("normal_rect", [](std::uintptr_t hwnd) { return as_tuple(window(hwnd).normal_rect); });
    m.def("visible", [](std::uintptr_t hwnd) { return window(hwnd).setup.visible; });
    m.def("close_requests", [](std::uintptr_t hwnd) { return window(hwnd).close_requests; });
    m.def("z_order", [] {
        std::vector<std::uintptr_t> order;
        for (HWND hwnd : sim::desktop().z_order) order.push_back(number(hwnd));
        return order;
    });
    m.def("foreground", [] { return number(sim::desktop().foreground); });
    m.def("active", [] { return number(sim::desktop().active); });
    m.def("activate", [](std::uintptr_t hwnd) { sim::desktop().activate(handle(hwnd)); });
    m.def("topmost", [](std::uintptr_t hwnd) { return window(hwnd).topmost; });
    m.def("refuse_foreground", [](bool refuse) { sim::desktop().refuse_foreground = refuse; });
    m.def("pump", [] { sim::desktop().pump(); });
    m.def("calls", &calls);
    m.def("clear_calls", [] { sim::desktop().calls.clear(); });
    m.def("gdi_objects", [] { return sim::desktop().gdi_objects(); });
    m.def("fail", [](const std::string& call, int times) { sim::desktop().fail(call, times); },
          py::arg("call"), py::arg("times") = 1);
    m.def("destroy_before", [](std::uintptr_t hwnd, const std::string& call) {
        sim::desktop().before(call, [hwnd] { sim::desktop().destroy(handle(hwnd)); });
    });
    // Memory running out at the moment the call is entered.
    m.def("bad_alloc_before", [](const std::string& call) {
        sim::desktop().before(call, [] { throw std::bad_alloc(); });
    });
    m.def("report_text_length", [](std::uintptr_t hwnd, std::optional<int> length) {
        window(hwnd).setup.text_length = length;
    });
    m.def("retitle_before", [](std::uintptr_t hwnd, const std::string& call, std::u16string title) {
        sim::desktop().before(call, [hwnd, title] { sim::desktop().set_title(handle(hwnd), title); });
    });
}
