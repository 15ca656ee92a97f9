// A simulated Win32 desktop: top-level windows, device contexts and bitmaps, and a call log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "windows/simulated/export.hpp"
#include "windows/simulated/win32.hpp"

namespace velvane::windows::simulated {

enum class ShowState { normal, minimized, maximized };

struct Extent {
    LONG width;
    LONG height;
};

// What a test chooses about a new window; everything else follows from the calls made on it.
struct WindowSetup {
    std::u16string title;  // any UTF-16 code units, unpaired surrogates included
    std::u16string class_name = u"velvane_simulated";
    DWORD process_id = 0;
    RECT rect{0, 0, 100, 100};
    bool visible = true;
    std::optional<Extent> min_track;  // none: WM_GETMINMAXINFO leaves the field as sent
    std::optional<Extent> max_track;
    std::uint32_t color = 0xFFFFFF;  // 0xRRGGBB behind the painted image
    bool accepts_close = true;
    bool hung = false;  // answers no sent or posted message
    // What the window answers to WM_GETTEXTLENGTH when it is not its title's length: Win32
    // asks the window itself, and its answer may be any number.
    std::optional<int> text_length;
};

struct SimulatedWindow {
    WindowSetup setup;
    ShowState state = ShowState::normal;
    RECT rect{};         // where GetWindowRect puts it now
    RECT normal_rect{};  // where a restore puts it
    bool restore_maximized = false;
    bool topmost = false;  // WS_EX_TOPMOST: stacked above every window without it
    std::vector<std::uint32_t> image;  // 0xRRGGBB rows from the top-left corner
    LONG image_width = 0;
    std::vector<UINT> posted;
    int close_requests = 0;  // WM_CLOSE messages the window has read

    std::uint32_t pixel(LONG x, LONG y) const;
};

struct Bitmap {
    LONG width;
    LONG height;
    std::vector<std::uint32_t> pixels;
    HDC selected_in = nullptr;
};

struct DeviceContext {
    HWND window;   // the window of a window DC; null for a memory DC
    HGDIOBJ selected;  // a memory DC's bitmap
};

struct Call {
    std::string name;
    std::vector<std::intptr_t> args;  // handles and pointers by value, numbers as they are
};

class VELVANE_SIMULATED_API Desktop {
public:
    // A new window on top of the z-order, below the topmost windows.
    HWND create(const WindowSetup& setup);
    void destroy(HWND hwnd);
    // The live window behind a handle, or null once it was destroyed (or never existed).
    SimulatedWindow* find(HWND hwnd);
    // As find, but a handle that is no window is a mistake in the test.
    SimulatedWindow& window(HWND hwnd);
    void set_title(HWND hwnd, std::u16string title);
    void paint(HWND hwnd, LONG width, std::vector<std::uint32_t> image);
    // Lets every window that is not hung read its posted messages.
    void pump();

    // Win32 state changes, shared by the calls that cause them.
    void show(SimulatedWindow& window, HWND hwnd, int command);
    void place(HWND hwnd, HWND insert_after);
    void activate(HWND hwnd);
    void deactivate(HWND hwnd);

    // Every call is logged; a hook may run before it, and a planned fault makes it fail.
    bool enter(const char* name, std::vector<std::intptr_t> args);
    void fail(const std::string& name, int times = 1);
    void before(const std::string& name, std::function<void()> action);

    // GDI objects.
    HGDIOBJ new_handle();
    HGDIOBJ stock_bitmap() const;
    std::size_t gdi_objects() const { return dcs.size() + bitmaps.size(); }

    // Back to an empty desktop; handles already handed out never come back.
    void reset();

    std::map<std::uintptr_t, SimulatedWindow> windows;
    std::vector<HWND> z_order;  // top first, hidden windows included, topmost ones first
    HWND foreground = nullptr;
    HWND active = nullptr;
    bool refuse_foreground = false;
    RECT work_area{0, 0, 1920, 1040};
    LONG frame = 8;  // the sizing border of a window: SM_CXSIZEFRAME + SM_CXPADDEDBORDER
    // The system's default track sizes (SM_CXMINTRACK..., SM_CXMAXTRACK...) on a 1920x1080
    // screen: a resize stays within them unless the window answers limits of its own.
    Extent min_track{136, 39};
    Extent max_track{1940, 1100};
    std::map<std::uintptr_t, DeviceContext> dcs;
    std::map<std::uintptr_t, Bitmap> bitmaps;
    std::vector<Call> calls;

private:
    // Where a window of the topmost band, or of the other one, goes when raised to its top.
    std::vector<HWND>::iterator band_top(bool topmost);

    std::uintptr_t next_handle_ = 0x10010;
    std::map<std::string, int> faults_;
    std::multimap<std::string, std::function<void()>> hooks_;
};

// The one desktop of the process, shared by the backend and whoever drives the tests.
VELVANE_SIMULATED_API Desktop& desktop();

inline std::uintptr_t key(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace velvane::windows::simulated
