// WindowWindows's screenshot: the window drawn into a bitmap, shown first if it is minimised.
#include "windows/window.hpp"

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "core/image.hpp"
#include "windows/gdi.hpp"

namespace velvane::windows {
namespace {

// The pause for a window restored for a capture to draw itself.
constexpr DWORD redraw_pause_ms = 50;

struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};
using PixelBuffer = std::unique_ptr<unsigned char, FreeMemory>;

// Four zero bytes per pixel; the pages of a large image are not touched until written.
PixelBuffer zeroed_pixels(std::size_t width, std::size_t height) {
    if (height != 0 && width > std::numeric_limits<std::size_t>::max() / 4 / height)
        throw std::bad_alloc();
    PixelBuffer pixels(static_cast<unsigned char*>(std::calloc(width * height, 4)));
    if (!pixels) throw std::bad_alloc();
    return pixels;
}

// A top-down 32-bit DIB without compression: rows from the top edge, blue first.
BITMAPINFO describe(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The window draws itself into an off-screen bitmap that is read back as BGRA rows. GDI
// failures are not examined: pixels nobody wrote stay zero. The owners give the objects
// back in reverse order of making: selection, bitmap, memory DC, window DC.
PixelBuffer capture(HWND hwnd, int width, int height) {
    const WindowDC window_dc(hwnd);
    const MemoryDC memory_dc(window_dc.get());
    const CompatibleBitmap bitmap(window_dc.get(), width, height);
    const Selection selection(memory_dc.get(), bitmap.get());
    PrintWindow(hwnd, memory_dc.get(), PW_RENDERFULLCONTENT);
    BITMAPINFO description = describe(width, height);
    PixelBuffer pixels =
        zeroed_pixels(static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    GetDIBits(memory_dc.get(), bitmap.get(), 0, static_cast<UINT>(height), pixels.get(),
              &description, DIB_RGB_COLORS);
    return pixels;
}

// A window shown for a capture goes back to its minimised state on every way out; only the
// normal path reports a window that vanished meanwhile.
class MinimizeAgain {
public:
    MinimizeAgain(WindowWindows& window, HWND hwnd) : window_(window), hwnd_(hwnd) {}
    MinimizeAgain(const MinimizeAgain&) = delete;
    MinimizeAgain& operator=(const MinimizeAgain&) = delete;
    ~MinimizeAgain() {
        if (armed_ && IsWindow(hwnd_)) ShowWindow(hwnd_, SW_MINIMIZE);
    }

    void now() {
        window_.set_minimize(true);
        armed_ = false;
    }

private:
    WindowWindows& window_;
    HWND hwnd_;
    bool armed_ = true;
};

}  // namespace

core::Screenshot WindowWindows::get_screenshot() {
    require_window();
    std::optional<MinimizeAgain> minimized;
    if (IsIconic(hwnd()) == 1) {
        ShowWindow(hwnd(), SW_SHOWNOACTIVATE);
        minimized.emplace(*this, hwnd());
        Sleep(redraw_pause_ms);
    }
    const auto size = get_size();
    const int width = size->get_width(), height = size->get_height();
    const PixelBuffer pixels = capture(hwnd(), width, height);
    if (minimized) minimized->now();
    return core::rgb_image(pixels.get(), static_cast<std::size_t>(width),
                           static_cast<std::size_t>(height));
}

}  // namespace velvane::windows
