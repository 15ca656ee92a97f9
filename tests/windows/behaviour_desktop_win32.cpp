// The behaviour cases' desktop on real Win32 (Wine's in CI): windows of the test process,
// and helper processes for another process's window and for a hung one.
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/processes.hpp"
#include "tests/windows/behaviour_desktop.hpp"
#include "tests/windows/test_window_class.hpp"

namespace velvane::windows::testing {
namespace {

// The longest that settle_until waits before it gives up.
constexpr auto patience = std::chrono::seconds(10);

// Empties the calling thread's queue and returns without waiting. It serves only windows created
// on this same thread, so the tests must open and pump from one thread.
void pump() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Looks for the helper beside the test executable. The `+ 1` keeps the trailing separator, and
// with no separator at all npos + 1 wraps to 0 and leaves the bare file name.
std::wstring helper_path() {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
    path.resize(length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"velvane_test_helper.exe";
}

// A helper process, ended by its owner however the test went (tests/processes.hpp).
class Helper {
public:
    // The command line repeats the program name first, as a process expects, followed by the mode
    // word and the encoded window.
    Helper(const WindowSpec& spec, bool hung)
        : process_(helper_path(),
                   L"velvane_test_helper.exe " + std::wstring(hung ? L"hung " : L"serve ") +
                       encode_spec(spec),
                   "the helper process") {}

    DWORD id() const { return process_.id(); }

    // The helper's visible top-level window, once it has one.
    HWND window() const {
        // Throws instead of returning null, so `open` never files a helper under a null handle.
        if (HWND found = wait_for_window_of(id())) return found;
        throw std::runtime_error("the helper process showed no window");
    }

private:
    testing_support::Process process_;
};

// Handles may be stale here, since `destroy` and a closing window do not remove them.
std::vector<HWND> own_windows;
// Owns the helper processes: erasing an entry ends the process and its window with it.
std::map<HWND, std::unique_ptr<Helper>> helpers;

}  // namespace

HWND BehaviourDesktop::open(const WindowSpec& spec) {
    if (spec.owner == Owner::self) {
        HWND hwnd = create_test_window(spec);
        if (!hwnd) throw std::runtime_error("CreateWindowExW failed");
        own_windows.push_back(hwnd);
        // Paints at once if anything needs painting, and the pump then handles what is still
        // queued, so the window is drawn on return.
        UpdateWindow(hwnd);
        pump();
        return hwnd;
    }
    auto helper = std::make_unique<Helper>(spec, spec.owner == Owner::hung_process);
    // If no window appears, the exception releases `helper` and the process ends with it.
    HWND hwnd = helper->window();
    helpers.emplace(hwnd, std::move(helper));
    return hwnd;
}

bool BehaviourDesktop::settle_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        pump();
        // Tested before the deadline, so the condition is checked at least once and again after
        // the last sleep.
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void BehaviourDesktop::destroy(HWND hwnd) {
    // DestroyWindow works only on the calling thread's windows, so a helper's window goes by
    // ending its process.
    if (helpers.erase(hwnd) == 0) DestroyWindow(hwnd);
    pump();
}

DWORD BehaviourDesktop::own_process_id() const { return GetCurrentProcessId(); }

// Throws std::out_of_range for a window that has no helper.
DWORD BehaviourDesktop::helper_process_id(HWND hwnd) const { return helpers.at(hwnd)->id(); }

RECT BehaviourDesktop::work_area() const {
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

HWND BehaviourDesktop::foreground() const { return GetForegroundWindow(); }

std::vector<HWND> BehaviourDesktop::stacking() const {
    std::vector<HWND> visible;
    for (HWND hwnd = GetTopWindow(nullptr); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT))
        if (IsWindowVisible(hwnd)) visible.push_back(hwnd);
    return visible;
}

void BehaviourDesktop::reset() {
    // Skips the windows that a test has already closed or destroyed.
    for (HWND hwnd : own_windows)
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    own_windows.clear();
    helpers.clear();
    pump();
}

BehaviourDesktop& behaviour_desktop() {
    static BehaviourDesktop desktop;
    return desktop;
}

}  // namespace velvane::windows::testing
