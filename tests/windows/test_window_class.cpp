// Test windows for the Windows build: a solid colour, and size limits only when asked for.
#include "tests/windows/test_window_class.hpp"

#include <chrono>
#include <cwchar>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace velvane::windows::testing {
namespace {

// What one window needs to answer its messages. It lives on the heap with its address in the
// window's user data, and deleting it frees the brush too.
struct WindowData {
    std::optional<Track> min_track, max_track;
    HBRUSH brush;
    ~WindowData() { DeleteObject(brush); }
};

// Turns 0xRRGGBB into a COLORREF, which keeps red in the lowest byte: 0x112233 becomes 0x332211.
COLORREF colorref(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Fills the whole client area whatever part was asked for, so the three messages that paint give
// the same picture.
void fill(HWND hwnd, HDC dc, const WindowData& data) {
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, data.brush);
}

// Writes only the limits that were asked for; the other fields keep the values the system put
// there.
void limit(const WindowData& data, MINMAXINFO& info) {
    if (data.min_track) info.ptMinTrackSize = {data.min_track->width, data.min_track->height};
    if (data.max_track) info.ptMaxTrackSize = {data.max_track->width, data.max_track->height};
}

// The data pointer is null before WM_NCCREATE and after WM_NCDESTROY, so each case that reads the
// data tests it first. A case that breaks goes on to DefWindowProcW, one that returns has answered
// the message itself.
LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_GETMINMAXINFO already comes before WM_NCCREATE, with no data yet.
    auto* data = reinterpret_cast<WindowData*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        // The default handling must still run: it stores the title and returns the TRUE without
        // which the creation stops.
        break;
    }
    case WM_NCDESTROY:
        delete data;
        // Cleared so that no later call can read the deleted data.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
    case WM_GETMINMAXINFO:
        if (!data || (!data->min_track && !data->max_track)) break;
        limit(*data, *reinterpret_cast<MINMAXINFO*>(lparam));
        return 0;
    case WM_ERASEBKGND:
        if (!data) break;
        fill(hwnd, reinterpret_cast<HDC>(wparam), *data);
        // Nonzero tells the system that the background is done.
        return 1;
    case WM_PRINTCLIENT:
        if (!data) break;
        fill(hwnd, reinterpret_cast<HDC>(wparam), *data);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // BeginPaint and EndPaint run even without data: they mark the area as painted, and
        // without them WM_PAINT would keep coming.
        HDC dc = BeginPaint(hwnd, &paint);
        if (data) fill(hwnd, dc, *data);
        EndPaint(hwnd, &paint);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// Each class name once per process; false when the system refuses the name.
bool register_class(const std::u16string& name) {
    static std::set<std::u16string> registered;
    if (registered.count(name)) return true;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.lpszClassName = wide(name);
    if (!RegisterClassExW(&window_class)) return false;
    registered.insert(name);
    return true;
}

}  // namespace

HWND create_test_window(const WindowSpec& spec) {
    if (!register_class(spec.class_name)) return nullptr;
    auto data = std::make_unique<WindowData>();
    data->min_track = spec.min_track;
    data->max_track = spec.max_track;
    data->brush = CreateSolidBrush(colorref(spec.color));
    const auto& r = spec.rect;
    HWND hwnd = CreateWindowExW(0, wide(spec.class_name), wide(spec.title),
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                GetModuleHandleW(nullptr), data.get());
    if (hwnd) data.release();  // owned by the window from WM_NCCREATE on
    return hwnd;
}

namespace {

HWND visible_window_of(DWORD process_id) {
    // The callback can capture nothing, since it is passed as a plain function pointer; what it
    // looks for and what it finds travel through the LPARAM.
    struct Search {
        DWORD process_id;
        HWND found;
    } search{process_id, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM lparam) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(lparam);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner != s.process_id || !IsWindowVisible(hwnd)) return TRUE;
            s.found = hwnd;
            // Ends the enumeration at the first match. EnumWindows then reports FALSE as well, so
            // its result is not used.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

// A process just started has no window yet, so this asks again every 10 ms. The steady clock keeps
// the limit right when the system time is changed.
HWND wait_for_window_of(DWORD process_id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (HWND found = visible_window_of(process_id)) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

// Numbers, then the class name's length and units and the title's units, in hexadecimal
// UTF-16 units so that no quoting can change them.
std::wstring encode_spec(const WindowSpec& spec) {
    std::wostringstream out;
    out << spec.rect.left << L',' << spec.rect.top << L',' << spec.rect.right << L','
        << spec.rect.bottom << L',' << spec.color << L',';
    // A side of 0 stands for a limit the window does not answer.
    for (const auto& track : {spec.min_track, spec.max_track})
        out << (track ? track->width : 0) << L',' << (track ? track->height : 0) << L',';
    out << spec.class_name.size() << L',' << std::hex;
    for (char16_t unit : spec.class_name) out << static_cast<unsigned>(unit) << L'.';
    for (char16_t unit : spec.title) out << static_cast<unsigned>(unit) << L'.';
    return out.str();
}

WindowSpec decode_spec(const std::wstring& text) {
    WindowSpec spec;
    std::wistringstream in(text);
    wchar_t comma = 0;
    in >> spec.rect.left >> comma >> spec.rect.top >> comma >> spec.rect.right >> comma >>
        spec.rect.bottom >> comma >> spec.color >> comma;
    for (auto* track : {&spec.min_track, &spec.max_track}) {
        Track read{};
        in >> read.width >> comma >> read.height >> comma;
        if (read.width != 0) *track = read;
    }
    std::size_t class_length = 0;
    in >> class_length >> comma >> std::hex;
    unsigned unit = 0;
    wchar_t dot = 0;
    spec.class_name.clear();
    for (std::size_t i = 0; i < class_length && in >> unit >> dot; ++i)
        spec.class_name.push_back(static_cast<char16_t>(unit));
    while (in >> unit >> dot) spec.title.push_back(static_cast<char16_t>(unit));
    return spec;
}

}  // namespace velvane::windows::testing
