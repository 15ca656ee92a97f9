// The second process of the Windows build's tests: it opens one test window and then either
// serves its messages until the window is closed or, as "hung", never reads another one.
//   velvane_test_helper.exe serve|hung SPEC
#include <cwchar>
#include <string>

#include "tests/windows/test_window_class.hpp"

using velvane::windows::testing::create_test_window;
using velvane::windows::testing::decode_spec;

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const bool hung = std::wcscmp(argv[1], L"hung") == 0;
    HWND hwnd = create_test_window(decode_spec(argv[2]));
    if (!hwnd) return 1;
    UpdateWindow(hwnd);
    if (hung) {
        // NOTE: a window is hung when its thread stops reading messages; a sleep is enough.
        for (;;) Sleep(INFINITE);
    }
    MSG message{};
    while (IsWindow(hwnd) && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
