// Test windows of the Windows build, made by the test program and its helper, and finding
// another process's window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tests/windows/behaviour_desktop.hpp"

namespace velvane::windows::testing {

// Registers each class name once per process (null when the system refuses it); answers
// WM_GETMINMAXINFO with the limits the WindowSpec asks for.
// NOTE: Wine's PrintWindow draws only what a window paints for WM_ERASEBKGND and
// WM_PRINTCLIENT (a window painting on WM_PAINT alone comes back black), so the test windows
// paint their colour for all three.
HWND create_test_window(const WindowSpec& spec);

// The first visible top-level window of a process, waited for up to ten seconds; or null.
HWND wait_for_window_of(DWORD process_id);

// A WindowSpec as one command-line argument for the helper process, and back.
std::wstring encode_spec(const WindowSpec& spec);
WindowSpec decode_spec(const std::wstring& text);

}  // namespace velvane::windows::testing
