// The Win32 numbers the backend relies on; compiled against the simulated desktop's header in
// the Linux build and against the real Windows headers in the Windows build.
#include <cstdint>
#include <type_traits>

#include "windows/win32.hpp"

static_assert(WM_CLOSE == 0x0010 && WM_GETMINMAXINFO == 0x0024, "messages");
static_assert(SW_MAXIMIZE == 3 && SW_SHOWNOACTIVATE == 4 && SW_MINIMIZE == 6 && SW_RESTORE == 9,
              "show commands");
static_assert(SWP_NOSIZE == 0x0001 && SWP_NOMOVE == 0x0002 && SWP_NOZORDER == 0x0004 &&
                  SWP_NOACTIVATE == 0x0010 && SWP_SHOWWINDOW == 0x0040,
              "window position flags");
static_assert((SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) == 0x16 &&
                  (SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) == 0x15 &&
                  (SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE) == 0x13 &&
                  (SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW) == 0x43,
              "the four flag sets the actions pass");
static_assert(GWL_EXSTYLE == -20 && WS_EX_TOPMOST == 0x00000008, "extended style");
static_assert(SMTO_ABORTIFHUNG == 0x0002 && CP_UTF8 == 65001, "time-out flag and code page");
static_assert(PW_RENDERFULLCONTENT == 2 && BI_RGB == 0 && DIB_RGB_COLORS == 0, "capture");
static_assert(sizeof(MINMAXINFO) == 40 && sizeof(BITMAPINFOHEADER) == 40 && sizeof(RECT) == 16,
              "structure layouts");
static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WCHAR) == 2, "integer widths");
static_assert(sizeof(LPARAM) == sizeof(void*) && sizeof(DWORD_PTR) == sizeof(void*),
              "pointer-sized message arguments");
static_assert(std::is_pointer_v<HWND> && std::is_pointer_v<HDC> && std::is_pointer_v<HBITMAP>,
              "handles are opaque pointers");

namespace velvane::windows {

// The two insert-after handles are values, not objects, so they are checked at run time.
bool insert_after_handles_are_zero_and_one() {
    return reinterpret_cast<std::uintptr_t>(HWND_TOP) == 0 &&
           reinterpret_cast<std::uintptr_t>(HWND_BOTTOM) == 1;
}

bool topmost_handles_are_minus_one_and_minus_two() {
    return reinterpret_cast<std::intptr_t>(HWND_TOPMOST) == -1 &&
           reinterpret_cast<std::intptr_t>(HWND_NOTOPMOST) == -2;
}

}  // namespace velvane::windows
