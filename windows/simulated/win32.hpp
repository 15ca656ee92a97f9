// The Win32 names the backend uses, answered by the simulated desktop where Win32 is absent.
#pragma once

#include <cstdint>

#include "windows/simulated/export.hpp"

// Win32's handle types are distinct opaque pointers, so a device context is never taken for
// a window by mistake; the tags are never defined.
struct velvane_simulated_window;
struct velvane_simulated_dc;
// An HBITMAP converts to the untyped HGDIOBJ without a cast, so SelectObject and DeleteObject take
// it directly; the way back needs a static_cast.
struct velvane_simulated_bitmap;

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using WCHAR = char16_t;
using CHAR = char;
using LPWSTR = WCHAR*;
using LPCWCH = const WCHAR*;
using LPSTR = CHAR*;
using LPCCH = const CHAR*;
using LPBOOL = BOOL*;
using LPDWORD = DWORD*;
using LPVOID = void*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using PDWORD_PTR = DWORD_PTR*;

using HWND = velvane_simulated_window*;
using HDC = velvane_simulated_dc*;
using HBITMAP = velvane_simulated_bitmap*;
using HGDIOBJ = void*;

// Win32's calling convention marker; a plain C call here.
#define CALLBACK

using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

// Right and bottom lie just outside the rectangle, so the width is right minus left: 10 and 110
// span 100 pixels.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;

struct POINT {
    LONG x;
    LONG y;
};

// Travels as an address inside an LPARAM, so sender and receiver must agree on this layout. The
// simulation fills in only the two track sizes.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    // Here x holds a width and y a height. Zero is what a zeroed structure keeps when the window
    // sets no limit.
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
static_assert(sizeof(MINMAXINFO) == 40, "MINMAXINFO is five 32-bit points");

// The two WORDs share one four-byte slot, so the fields pack without padding: 12 + 4 + 24 bytes.
struct BITMAPINFOHEADER {
    // The caller must set this to the structure's size; GetDIBits refuses the header otherwise.
    DWORD biSize;
    LONG biWidth;
    // Positive for rows stored from the bottom up, negative for rows from the top down.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // This field and those after it are not looked at by the simulated GetDIBits, so they may stay
    // zero.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // One element stands for a colour table of varying length; uncompressed 32-bit pixels need
    // none.
    RGBQUAD bmiColors[1];
};
using LPBITMAPINFO = BITMAPINFO*;

// BOOL is an int, so callers may compare an answer with 1; the simulated queries return exactly
// these two values.
constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(std::uintptr_t{1});
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(~std::uintptr_t{0});
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(~std::uintptr_t{1});

constexpr UINT WM_CLOSE = 0x0010;
// Its LPARAM carries the address of a MINMAXINFO, which the receiver fills in.
constexpr UINT WM_GETMINMAXINFO = 0x0024;

constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// The SWP_NO flags each switch a step off, so SetWindowPos with no flags moves, resizes, reorders
// and activates. 0x0013 only changes the order.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
// Works the other way round: the window is made visible only when this is set.
constexpr UINT SWP_SHOWWINDOW = 0x0040;

constexpr int GWL_EXSTYLE = -20;
constexpr LONG WS_EX_TOPMOST = 0x00000008;

constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// The only code page the simulated WideCharToMultiByte accepts.
constexpr UINT CP_UTF8 = 65001;

// The simulated PrintWindow draws the same pixels with or without this flag.
constexpr UINT PW_RENDERFULLCONTENT = 0x00000002;
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

extern "C" {

// user32: windows.
VELVANE_SIMULATED_API BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
VELVANE_SIMULATED_API BOOL IsWindow(HWND hWnd);
VELVANE_SIMULATED_API BOOL IsWindowVisible(HWND hWnd);
VELVANE_SIMULATED_API BOOL IsIconic(HWND hWnd);
VELVANE_SIMULATED_API BOOL IsZoomed(HWND hWnd);
VELVANE_SIMULATED_API HWND GetForegroundWindow();
VELVANE_SIMULATED_API int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);
VELVANE_SIMULATED_API LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex);
VELVANE_SIMULATED_API DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
VELVANE_SIMULATED_API BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
VELVANE_SIMULATED_API int GetWindowTextLengthW(HWND hWnd);
VELVANE_SIMULATED_API int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
VELVANE_SIMULATED_API LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
VELVANE_SIMULATED_API LRESULT SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam,
                                                  LPARAM lParam, UINT fuFlags, UINT uTimeout,
                                                  PDWORD_PTR lpdwResult);
VELVANE_SIMULATED_API BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
VELVANE_SIMULATED_API BOOL ShowWindow(HWND hWnd, int nCmdShow);
VELVANE_SIMULATED_API BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx,
                                        int cy, UINT uFlags);
VELVANE_SIMULATED_API BOOL SetForegroundWindow(HWND hWnd);
VELVANE_SIMULATED_API HWND SetActiveWindow(HWND hWnd);
VELVANE_SIMULATED_API HDC GetWindowDC(HWND hWnd);
VELVANE_SIMULATED_API int ReleaseDC(HWND hWnd, HDC hDC);
VELVANE_SIMULATED_API BOOL PrintWindow(HWND hwnd, HDC hdcBlt, UINT nFlags);

// gdi32: device contexts and bitmaps.
VELVANE_SIMULATED_API HDC CreateCompatibleDC(HDC hdc);
VELVANE_SIMULATED_API HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
VELVANE_SIMULATED_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// Fails while the bitmap is selected, so select another object or delete the DC first.
VELVANE_SIMULATED_API BOOL DeleteObject(HGDIOBJ ho);
// For DCs from CreateCompatibleDC only; a window DC is refused.
VELVANE_SIMULATED_API BOOL DeleteDC(HDC hdc);
// Returns the number of lines copied, zero on failure. The buffer needs width times four bytes for
// each line.
VELVANE_SIMULATED_API int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                                    LPBITMAPINFO lpbmi, UINT usage);

// kernel32: text conversion and waiting.
VELVANE_SIMULATED_API int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr,
                                              int cchWideChar, LPSTR lpMultiByteStr,
                                              int cbMultiByte, LPCCH lpDefaultChar,
                                              LPBOOL lpUsedDefaultChar);
VELVANE_SIMULATED_API void Sleep(DWORD dwMilliseconds);

}  // extern "C"
