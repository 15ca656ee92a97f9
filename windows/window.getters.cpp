// WindowWindows: the queries, each behind the validity gate.
#include "windows/window.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>

#include "core/exceptions.hpp"

namespace velvane::windows {
namespace {

using core::Point;
using core::Size;

// NOTE: a hung window never answers a sent message, and the caller waits holding the
// interpreter lock; past this bound the size limits fall back to their defaults.
constexpr UINT answer_timeout_ms = 1000;

[[noreturn]] void throw_invalid() {
    throw core::exceptions::WindowDoesNotValidException("Window does not valid");
}

// One side of a rectangle; the difference of two LONGs may not fit an int.
int side(LONG low, LONG high) {
    const long long length = static_cast<long long>(high) - low;
    if (length > std::numeric_limits<int>::max())
        throw std::overflow_error("window rectangle is larger than an int");
    return static_cast<int>(length);
}

int positive_or(LONG value, int fallback) { return value > 0 ? static_cast<int>(value) : fallback; }

struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};
using TextBuffer = std::unique_ptr<WCHAR, FreeMemory>;

// NOTE: GetWindowTextLengthW asks the window itself, which may answer with any length up to
// INT_MAX. The zeroed units are only touched where the text is written, and the count passed
// on stays an int.
TextBuffer zeroed_text(int length) {
    TextBuffer text(static_cast<WCHAR*>(std::calloc(static_cast<std::size_t>(length) + 1,
                                                   sizeof(WCHAR))));
    if (!text) throw std::bad_alloc();
    return text;
}

int text_capacity(int length) {
    return length < std::numeric_limits<int>::max() ? length + 1 : length;
}

// UTF-16 text up to its first NUL as UTF-8: the size first, then the conversion. Unpaired
// surrogates become U+FFFD; a text that cannot be converted comes back empty.
std::string utf8(const WCHAR* text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string converted(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), bytes, nullptr, nullptr);
    converted.resize(static_cast<std::size_t>(bytes) - 1);
    return converted;
}

// NOTE: a window class's name is an atom of at most 256 units, kept by the system: reading
// it sends the window no message, so a hung window answers too.
constexpr int class_name_capacity = 256 + 1;

}  // namespace

void WindowWindows::require_window() const {
    if (!IsWindow(hwnd())) throw_invalid();
}

// NOTE: GetWindowRect fails when the window was destroyed after the gate passed.
RECT WindowWindows::window_rect() const {
    RECT rect{};
    if (!GetWindowRect(hwnd(), &rect)) throw_invalid();
    return rect;
}

MINMAXINFO WindowWindows::min_max_info() const {
    MINMAXINFO info{};
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info),
                             SMTO_ABORTIFHUNG, answer_timeout_ms, &answer))
        return MINMAXINFO{};
    return info;
}

std::unique_ptr<bool> WindowWindows::is_valid() const {
    return std::make_unique<bool>(IsWindow(hwnd()) != 0);
}

std::unique_ptr<int> WindowWindows::get_process_id() const {
    require_window();
    DWORD process_id = 0;
    GetWindowThreadProcessId(hwnd(), &process_id);
    return std::make_unique<int>(static_cast<int>(process_id));
}

std::unique_ptr<Size> WindowWindows::get_size() const {
    require_window();
    const RECT rect = window_rect();
    return std::make_unique<Size>(side(rect.left, rect.right), side(rect.top, rect.bottom));
}

std::unique_ptr<Size> WindowWindows::get_min_size() {
    require_window();
    const MINMAXINFO info = min_max_info();
    return std::make_unique<Size>(positive_or(info.ptMinTrackSize.x, 1),
                                  positive_or(info.ptMinTrackSize.y, 1));
}

std::unique_ptr<Size> WindowWindows::get_max_size() {
    require_window();
    const MINMAXINFO info = min_max_info();
    constexpr int unlimited = std::numeric_limits<int>::max();
    return std::make_unique<Size>(positive_or(info.ptMaxTrackSize.x, unlimited),
                                  positive_or(info.ptMaxTrackSize.y, unlimited));
}

std::unique_ptr<core::QuadPoints> WindowWindows::get_points() {
    require_window();
    const RECT rect = window_rect();
    const auto left = static_cast<int>(rect.left), top = static_cast<int>(rect.top);
    const auto right = static_cast<int>(rect.right), bottom = static_cast<int>(rect.bottom);
    return std::make_unique<core::QuadPoints>(Point(left, top), Point(right, top),
                                              Point(right, bottom), Point(left, bottom));
}

std::unique_ptr<std::string> WindowWindows::get_title() const {
    require_window();
    const int length = GetWindowTextLengthW(hwnd());
    if (length <= 0) return std::make_unique<std::string>();
    const TextBuffer text = zeroed_text(length);
    GetWindowTextW(hwnd(), text.get(), text_capacity(length));
    return std::make_unique<std::string>(utf8(text.get()));
}

bool WindowWindows::is_minimized() const {
    require_window();
    return IsIconic(hwnd()) != 0;
}

bool WindowWindows::is_maximized() const {
    require_window();
    return IsZoomed(hwnd()) != 0;
}

// The foreground window is the one whose thread takes the keyboard input.
bool WindowWindows::is_active() const {
    require_window();
    return GetForegroundWindow() == hwnd();
}

// Every window has a class, so no name at all means the window went after the gate.
std::string WindowWindows::get_class_name() const {
    require_window();
    WCHAR name[class_name_capacity] = {};
    if (GetClassNameW(hwnd(), name, class_name_capacity) <= 0) throw_invalid();
    return utf8(name);
}

bool WindowWindows::is_always_on_top() const {
    require_window();
    return (GetWindowLongPtrW(hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

}  // namespace velvane::windows
