// velvane.Window and velvane.Finder: thin wrappers over the core interfaces' virtual calls.
#include <memory>
#include <string>
#include <utility>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "bind/bind.hpp"
#include "core/exceptions.hpp"
#include "core/finder.hpp"
#include "core/screenshot.hpp"
#include "core/window.hpp"

namespace py = pybind11;

// No backend's window class is registered with Python: every window crosses as
// velvane.Window. Saying so spares pybind11 a lookup of the dynamic type, which misses,
// for each window a listing returns.
template <>
struct pybind11::polymorphic_type_hook<velvane::core::Window> {
    // Overrides the hook pybind11 consults whenever a Window pointer is converted to Python, for a
    // single result as much as for each element of a returned list. The hook answers two things:
    // the type to look up, through `type`, and the address of the object seen as that type.
    static const void* get(const velvane::core::Window* src, const std::type_info*& type) {
        // A null type means that nothing more derived is known, so pybind11 goes straight to the
        // registration of the static type, Window.
        type = nullptr;
        // The address has to fit the type reported above. With Window as the type, the Window
        // pointer goes back unadjusted, not the address of the most derived object.
        return src;
    }
};

namespace velvane::core {
namespace {

// A backend reports a vanished window by an empty result; Python sees the invalid-window error.
template <typename T>
T value_of(std::unique_ptr<T> result) {
    // The test has to come before the dereference below. The exception leaves through the bound
    // call, so Python gets an error and never a None.
    if (!result) throw exceptions::WindowDoesNotValidException("Window does not valid");
    // Moves the value out of its heap object, which is freed on return. Python is thus handed a
    // plain T, and the signature names T, not a pointer.
    return std::move(*result);
}

// Wrap a value query so that its empty result raises before any conversion.
template <typename T>
auto checked(std::unique_ptr<T> (Window::*query)()) {
    // The member pointer is captured by value, so the lambda stays usable after this function
    // returns. Calling through it is still a virtual call and reaches the backend's override; the
    // Window& parameter becomes Python's self.
    return [query](Window& window) { return value_of((window.*query)()); };
}

// A pointer to a const member function is a type of its own, which the template above cannot
// deduce. With both overloads, checked(&Window::name) compiles whichever way the query is
// declared.
template <typename T>
auto checked(std::unique_ptr<T> (Window::*query)() const) {
    return [query](const Window& window) { return value_of((window.*query)()); };
}

// Opens with a blank line to set the section apart from the text before it, and ends without a
// newline so that a further entry can be appended.
constexpr const char* invalid_note =
    "\n\nRaises:\n    velvane.exceptions.WindowDoesNotValidException: If window is invalid";

// The text passed in should carry no Raises section, or the docstring ends up with two. For
// example, "Moved window to foreground" becomes that line, a blank line, "Raises:" and one
// indented entry.
std::string doc(const char* text) { return std::string(text) + invalid_note; }

// velvane's own additions also name the refusal of a desktop that cannot do it.
std::string addition(const char* text) {
    // Starts with one newline and four spaces, so this becomes a second entry under the Raises
    // heading that doc() has just opened.
    return doc(text) + "\n    velvane.exceptions.PermissionDeniedException: If the desktop "
                       "does not tell or allow it";
}

}  // namespace

// Builds the docstrings first, then registers the class, pairing the two by position alone:
// docs[0] to docs[19] follow the order of the .def calls, except close, which has its text inline.
// An entry inserted in the middle shifts every later one: a new text before docs[14] would put the
// wrong description on is_minimized and all that follow, and the compiler would not notice. Add
// the text and renumber the indices together.
void bind_window(py::module_& m) {
    // Texts built at run time (each with the invalid-window note); pybind11 copies a
    // docstring when it defines the method, so they need not outlive this function.
    const std::string docs[] = {
        doc("Get all points associated with the window\n\nReturns:\n"
            "    velvane.geometry.QuadPoints: QuadPoints object with all points"),
        doc("Get the window title\n\nReturns:\n    str: Window title"),
        doc("Get the window process id\n\nReturns:\n    int: process id"),
        doc("Is window valid\n\nReturns:\n    bool: is valid"),
        doc("Get current window size\n\nReturns:\n    Size: Current window dimensions"),
        doc("Get max window size\n\nReturns:\n    Size: Max window dimensions"),
        doc("Get min window size\n\nReturns:\n    Size: Min window dimensions"),
        doc("Get current window image\n\nReturns:\n    ndarray: image in ndarray"),
        doc("Moved window to foreground"),
        doc("Moved window to background"),
        doc("Set window active state\n\nArgs:\n    is_minimize (bool): True to activate window"),
        doc("Maximize or restore the window\n\nArgs:\n"
            "    is_fullscreen (bool): True to window on fullscreen"),
        "Resize the window\n\nArgs:\n    size (velvane.geometry.Size): New window dimensions\n\n"
        "Raises:\n    velvane.exceptions.InvalidSizeError: If size is invalid"
        "    velvane.exceptions.WindowDoesNotValidException: If window is invalid",
        doc("Move window to specified position\n\nArgs:\n"
            "    point (velvane.geometry.Point): New window position"),
        addition("Is the window minimized\n\nReturns:\n    bool: True if the window is minimized"),
        addition("Is the window maximized\n\nReturns:\n    bool: True if the window is maximized"),
        addition("Is the window active (has the keyboard focus)\n\nReturns:\n"
                 "    bool: True if the window is active"),
        addition("Get the window class (the application id on Wayland)\n\nReturns:\n"
                 "    str: Window class, empty if the window has none"),
        addition("Keep the window above the others, or stop\n\nArgs:\n"
                 "    on_top (bool): True to keep the window on top"),
        addition("Is the window kept above the others\n\nReturns:\n"
                 "    bool: True if the window is always on top"),
    };
    // The shared_ptr holder matches what the finder returns, so a Python object shares ownership
    // and keeps its window alive after the listing is gone. No constructor is registered, so
    // Python code cannot create a Window itself. Queries that return a unique_ptr to a value go
    // through checked(); the calls bound directly raise only what they throw themselves. None of
    // the methods releases the interpreter lock, which the module entry counts on for captures.
    py::class_<Window, std::shared_ptr<Window>>(m, "Window",
                                                "Interface representing an application window")
        .def("get_points", checked(&Window::get_points), docs[0].c_str())
        .def("get_title", checked(&Window::get_title), docs[1].c_str())
        .def("get_process_id", checked(&Window::get_process_id), docs[2].c_str())
        .def("is_valid", [](const Window& window) { return *window.is_valid(); }, docs[3].c_str())
        .def("get_size", checked(&Window::get_size), docs[4].c_str())
        .def("get_max_size", checked(&Window::get_max_size), docs[5].c_str())
        .def("get_min_size", checked(&Window::get_min_size), docs[6].c_str())
        .def("get_screenshot", &Window::get_screenshot, docs[7].c_str())
        .def("to_foreground", &Window::to_foreground, docs[8].c_str())
        .def("to_background", &Window::to_background, docs[9].c_str())
        .def("set_minimize", &Window::set_minimize, py::arg("is_minimize"), docs[10].c_str())
        .def("set_fullscreen", &Window::set_fullscreen, py::arg("is_maximize"), docs[11].c_str())
        .def("resize", &Window::resize, py::arg("size"), docs[12].c_str())
        .def("move", &Window::move, py::arg("point"), docs[13].c_str())
        .def("close", &Window::close, "Close the window")
        .def("is_minimized", &Window::is_minimized, docs[14].c_str())
        .def("is_maximized", &Window::is_maximized, docs[15].c_str())
        .def("is_active", &Window::is_active, docs[16].c_str())
        .def("get_class_name", &Window::get_class_name, docs[17].c_str())
        .def("set_always_on_top", &Window::set_always_on_top, py::arg("on_top"), docs[18].c_str())
        .def("is_always_on_top", &Window::is_always_on_top, docs[19].c_str());
}

// Registers the finder's queries by pointers to the base class members; the calls stay virtual, so
// a backend's faster override runs without being named here. The lists of windows and titles
// become Python lists through pybind11/stl.h; without that include the file still compiles, but
// those calls fail with a TypeError.
void bind_finder(py::module_& m) {
    // Not-found errors come from the queries themselves, so nothing is checked here. By the
    // generic rules, a title of "" matches the first window listed, and process id 0 raises
    // without listing a match. The names given to py::arg are the keywords Python callers may use,
    // so renaming one breaks them.
    py::class_<Finder, std::shared_ptr<Finder>>(m, "Finder",
                                                "Interface for finding application windows")
        .def("get_window_by_title", &Finder::get_window_by_title, py::arg("title"),
             "Find window by its title substring\n\nArgs:\n"
             "    title (str): Window title to search for\n\nReturns:\n    Window: Found window"
             "\n\nRaises:\n"
             "    velvane.exceptions.WindowDoesNotFoundxception: If window is not found")
        .def("get_window_by_process_id", &Finder::get_window_by_process_id, py::arg("process_id"),
             "Find window by process id\n\nArgs:\n"
             "    process_id (int): Window title to search for\n\nReturns:\n"
             "    Window | None: Found window or null if window does not exist\n\nRaises:\n"
             "    velvane.exceptions.WindowDoesNotFoundxception: If window is not found")
        .def("get_all_windows", &Finder::get_all_windows,
             "Find all opened windows\n\nReturns:\n    list[Window]: Found windows\n\n")
        .def("get_all_titles", &Finder::get_all_titles,
             "Get all window titles\n\nReturns:\n    list[str]: Found titles\n\n")
        .def("get_os", [](const Finder& finder) { return *finder.get_os(); },
             "Get os and graphical shell\n\nReturns:\n    str: your <<os>>::<<graphical shell>>\n\n")
        .def("get_active_window", &Finder::get_active_window,
             "Find the window that has the keyboard focus\n\nReturns:\n    Window: Active window"
             "\n\nRaises:\n"
             "    velvane.exceptions.WindowDoesNotFoundException: If no window is active");
}

}  // namespace velvane::core
