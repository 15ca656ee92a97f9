// The desktop a behaviour case runs on: the simulated one in the Linux build, the real one
// (Wine's, in CI) in the Windows build. A case makes its windows here and checks what the
// backend answers through the same Win32 calls on either.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "windows/win32.hpp"

namespace velvane::windows::testing {

struct Track {
    LONG width;
    LONG height;
};

enum class Owner {
    self,           // a window of the test's own process, its messages handled by the test
    other_process,  // a window of a helper process that handles its messages
    hung_process,   // a window of a helper process that stopped reading its messages
};

struct WindowSpec {
    std::u16string title;
    std::u16string class_name = u"velvane_test_window";  // registered by its process
    RECT rect{120, 90, 120 + 360, 90 + 240};  // the outer rectangle, screen coordinates
    std::optional<Track> min_track;            // none: WM_GETMINMAXINFO is not handled
    std::optional<Track> max_track;
    std::uint32_t color = 0x3366CC;  // 0xRRGGBB of everything the window paints
    Owner owner = Owner::self;
};

class BehaviourDesktop {
public:
    // Opens a visible window on top of the z-order, drawn when this returns.
    HWND open(const WindowSpec& spec);
    // Lets the windows read what was posted to them until `done` holds (or a few seconds
    // passed: the answer is then false).
    bool settle_until(const std::function<bool()>& done);
    // Destroys the window from its own side, as its application would.
    void destroy(HWND hwnd);
    // The process id of the windows with Owner::self, and of the helper behind a window.
    DWORD own_process_id() const;
    DWORD helper_process_id(HWND hwnd) const;
    RECT work_area() const;
    HWND foreground() const;
    // The desktop's own stacking order of its visible top-level windows, top first.
    std::vector<HWND> stacking() const;
    // Everything opened since the last reset goes away.
    void reset();
};

BehaviourDesktop& behaviour_desktop();

}  // namespace velvane::windows::testing
