// The simulated user32 window calls, failing on a destroyed handle as Win32's do.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "windows/simulated/calls.hpp"

namespace sim = velvane::windows::simulated;

namespace {

// Null means the handle is not, or is no longer, a window on the desktop. Each call looks its
// handle up anew, so a window destroyed between two calls is noticed.
sim::SimulatedWindow* live(HWND hwnd) { return sim::desktop().find(hwnd); }

// Edges are computed in 64 bits and brought back into LONG range here, so extreme positions or
// sizes stop at the limit instead of overflowing.
LONG clamped(long long value) {
    return static_cast<LONG>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// NOTE: Win32's default window procedure keeps a new size within the window's track limits.
LONG tracked(int requested, const std::optional<sim::Extent>& low,
             const std::optional<sim::Extent>& high, LONG sim::Extent::*side) {
    // A negative request counts as zero. The upper limit is applied last and wins a conflict: a
    // request of 50 with low 200 and high 100 gives 100. A limit of zero or less is no limit.
    long long value = std::max(requested, 0);
    if (low && (*low).*side > 0) value = std::max<long long>(value, (*low).*side);
    if (high && (*high).*side > 0) value = std::min<long long>(value, (*high).*side);
    return clamped(value);
}

void fill_min_max(const sim::SimulatedWindow& window, LPARAM lParam) {
    // The message carries the structure's address as an integer. Limits the window does not set
    // leave the sender's values alone, so a zeroed structure keeps its zeros.
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    if (!info) return;
    if (const auto& low = window.setup.min_track) info->ptMinTrackSize = {low->width, low->height};
    if (const auto& high = window.setup.max_track) info->ptMaxTrackSize = {high->width, high->height};
}

}  // namespace

extern "C" {

BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    if (!sim::enter("EnumWindows", lpEnumFunc, lParam) || !lpEnumFunc) return FALSE;
    // The callback is called from a C frame: an exception may not pass it, so one that
    // tries is a fault of the caller, and the simulation stops right there.
    try {
        // Walks a copy, because the callback may change the desktop's window order while the loop
        // runs. Windows destroyed meanwhile are skipped by the live check, and ones added
        // meanwhile are not visited.
        const std::vector<HWND> snapshot = sim::desktop().z_order;
        for (HWND hwnd : snapshot)
            if (live(hwnd) && !lpEnumFunc(hwnd, lParam)) return FALSE;
    } catch (...) {
        std::fputs("simulated EnumWindows: an exception left the enumeration callback\n", stderr);
        std::abort();
    }
    return TRUE;
}

BOOL IsWindow(HWND hWnd) { return sim::enter("IsWindow", hWnd) && live(hWnd) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hWnd) {
    if (!sim::enter("IsWindowVisible", hWnd)) return FALSE;
    auto* window = live(hWnd);
    // Only the visible flag counts, not the show state, so a minimised window can still be
    // reported as visible.
    return window && window->setup.visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND hWnd) {
    if (!sim::enter("IsIconic", hWnd)) return FALSE;
    auto* window = live(hWnd);
    return window && window->state == sim::ShowState::minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hWnd) {
    if (!sim::enter("IsZoomed", hWnd)) return FALSE;
    auto* window = live(hWnd);
    return window && window->state == sim::ShowState::maximized ? TRUE : FALSE;
}

HWND GetForegroundWindow() {
    if (!sim::enter("GetForegroundWindow")) return nullptr;
    return sim::desktop().foreground;
}

// As Win32's: at most nMaxCount - 1 units and a NUL; the count copied, 0 on failure.
int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
    if (!sim::enter("GetClassNameW", hWnd, lpClassName, nMaxCount)) return 0;
    auto* window = live(hWnd);
    if (!window || !lpClassName || nMaxCount <= 0) return 0;
    const auto& name = window->setup.class_name;
    auto count = std::min(name.size(), static_cast<std::size_t>(nMaxCount) - 1);
    std::copy_n(name.begin(), count, lpClassName);
    lpClassName[count] = 0;
    return static_cast<int>(count);
}

// Only the extended style's topmost bit is kept; other indexes answer 0.
LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex) {
    if (!sim::enter("GetWindowLongPtrW", hWnd, nIndex)) return 0;
    auto* window = live(hWnd);
    if (!window || nIndex != GWL_EXSTYLE) return 0;
    return window->topmost ? WS_EX_TOPMOST : 0;
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    if (!sim::enter("GetWindowThreadProcessId", hWnd, lpdwProcessId)) return 0;
    auto* window = live(hWnd);
    if (!window) return 0;
    // For a dead handle the call has returned already, so the caller's variable keeps the value it
    // had.
    if (lpdwProcessId) *lpdwProcessId = window->setup.process_id;
    // The thread id is made up from the process id, 1004 for process 1000, so a caller that
    // confuses the return value with the out parameter gets a wrong number.
    return window->setup.process_id + 4;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    if (!sim::enter("GetWindowRect", hWnd, lpRect)) return FALSE;
    auto* window = live(hWnd);
    if (!window || !lpRect) return FALSE;
    *lpRect = window->rect;
    return TRUE;
}

int GetWindowTextLengthW(HWND hWnd) {
    if (!sim::enter("GetWindowTextLengthW", hWnd)) return 0;
    auto* window = live(hWnd);
    if (!window) return 0;
    // The setup can override the length, so the answer may differ from the text GetWindowTextW
    // copies. A caller must not take it as the exact size of the title.
    return window->setup.text_length.value_or(static_cast<int>(window->setup.title.size()));
}

int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
    if (!sim::enter("GetWindowTextW", hWnd, lpString, nMaxCount)) return 0;
    if (!lpString || nMaxCount <= 0) return 0;
    // Ends the buffer first, so a caller that ignores a failed lookup reads an empty string.
    lpString[0] = 0;
    auto* window = live(hWnd);
    if (!window) return 0;
    const auto& title = window->setup.title;
    // One unit is kept for the terminator: a capacity of 5 copies at most 4 units. The capacity is
    // known to be positive, so the subtraction cannot wrap.
    auto count = std::min(title.size(), static_cast<std::size_t>(nMaxCount) - 1);
    std::copy_n(title.begin(), count, lpString);
    lpString[count] = 0;
    return static_cast<int>(count);
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!sim::enter("SendMessageA", hWnd, Msg, wParam, lParam)) return 0;
    auto* window = live(hWnd);
    if (!window) return 0;
    // A sent message waits for its answer without limit. Ending the process with a message shows
    // the mistake, where a faithful simulation would simply block.
    if (window->setup.hung) {
        std::fputs("simulated SendMessageA: the window is hung, this call never returns\n", stderr);
        std::abort();
    }
    if (Msg == WM_GETMINMAXINFO) fill_min_max(*window, lParam);
    return 0;
}

LRESULT SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                            UINT uTimeout, PDWORD_PTR lpdwResult) {
    if (!sim::enter("SendMessageTimeoutA", hWnd, Msg, wParam, lParam, fuFlags, uTimeout,
                    lpdwResult))
        return 0;
    auto* window = live(hWnd);
    // A hung window never answers: the call fails at once under SMTO_ABORTIFHUNG and after
    // the time-out otherwise; either way the structure comes back untouched.
    if (!window || window->setup.hung) return 0;
    if (Msg == WM_GETMINMAXINFO) fill_min_max(*window, lParam);
    // The result is written only when the window answered. The call's own return value tells
    // success from failure, since the result itself is zero.
    if (lpdwResult) *lpdwResult = 0;
    return 1;
}

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!sim::enter("PostMessageA", hWnd, Msg, wParam, lParam)) return FALSE;
    auto* window = live(hWnd);
    if (!window) return FALSE;
    // The message is only recorded, in order of arrival. Posting waits for no answer, so a hung
    // window accepts it too, and WM_CLOSE closes nothing here.
    window->posted.push_back(Msg);
    return TRUE;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    if (!sim::enter("ShowWindow", hWnd, nCmdShow)) return FALSE;
    auto* window = live(hWnd);
    if (!window) return FALSE;
    // Read before show, which may change it. The result is the earlier visibility, so FALSE does
    // not by itself mean failure.
    const BOOL was_visible = window->setup.visible ? TRUE : FALSE;
    sim::desktop().show(*window, hWnd, nCmdShow);
    return was_visible;
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    if (!sim::enter("SetWindowPos", hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags)) return FALSE;
    auto* window = live(hWnd);
    if (!window) return FALSE;
    RECT& rect = window->rect;
    if (!(uFlags & SWP_NOMOVE)) {
        // The whole list is evaluated before the assignment, so the old edges still give the size:
        // left 10 and right 110 moved to X 50 end at 150.
        rect = {X, Y, clamped(static_cast<long long>(X) + rect.right - rect.left),
                clamped(static_cast<long long>(Y) + rect.bottom - rect.top)};
    }
    // Comes after the move, so the new size is measured from the new left and top edges.
    if (!(uFlags & SWP_NOSIZE)) {
        // NOTE: Win32 fills in its default track sizes before the window answers
        // WM_GETMINMAXINFO, so a window that does not handle it is still kept within them.
        const auto& desk = sim::desktop();
        // The window's own limits replace the desktop's defaults as a whole, width and height
        // together.
        const std::optional<sim::Extent> low = window->setup.min_track.value_or(desk.min_track);
        const std::optional<sim::Extent> high = window->setup.max_track.value_or(desk.max_track);
        rect.right = clamped(static_cast<long long>(rect.left) +
                             tracked(cx, low, high, &sim::Extent::width));
        rect.bottom = clamped(static_cast<long long>(rect.top) +
                              tracked(cy, low, high, &sim::Extent::height));
    }
    // Changing a minimised or maximised window leaves its normal rectangle as it was.
    if (window->state == sim::ShowState::normal) window->normal_rect = rect;
    if (uFlags & SWP_SHOWWINDOW) window->setup.visible = true;
    if (!(uFlags & SWP_NOZORDER)) sim::desktop().place(hWnd, hWndInsertAfter);
    if (!(uFlags & SWP_NOACTIVATE)) sim::desktop().activate(hWnd);
    return TRUE;
}

BOOL SetForegroundWindow(HWND hWnd) {
    if (!sim::enter("SetForegroundWindow", hWnd)) return FALSE;
    auto& desk = sim::desktop();
    // A refused request is reported before anything changes, so neither the active window nor the
    // order is half updated.
    if (!live(hWnd) || desk.refuse_foreground) return FALSE;
    desk.activate(hWnd);
    desk.place(hWnd, HWND_TOP);
    return TRUE;
}

HWND SetActiveWindow(HWND hWnd) {
    if (!sim::enter("SetActiveWindow", hWnd)) return nullptr;
    auto& desk = sim::desktop();
    if (!live(hWnd) || desk.refuse_foreground) return nullptr;
    // Has to be read before activate, which makes the new window the active one. Unlike
    // SetForegroundWindow, this call does not place the window at the top itself.
    HWND previous = desk.active;
    desk.activate(hWnd);
    return previous;
}

}  // extern "C"
