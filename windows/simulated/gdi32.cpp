// The simulated device contexts and bitmaps, with the user32 calls that hand them out.
#include <cstdlib>
#include <utility>

#include "windows/simulated/calls.hpp"

namespace sim = velvane::windows::simulated;

namespace {

// NOTE: Win32 refuses bitmaps far beyond what a display needs; so does the simulation.
constexpr long long largest_bitmap = 1LL << 28;

// An unknown or already erased handle gives nullptr, which the callers turn into a failed call.
// The pointer reaches into the desktop's own table, so it must not be used once that entry is
// erased.
sim::DeviceContext* dc_of(HDC hdc) {
    auto& dcs = sim::desktop().dcs;
    auto found = dcs.find(sim::key(hdc));
    return found == dcs.end() ? nullptr : &found->second;
}

// Takes the untyped handle so that both an HBITMAP and a DC's selected object can be looked up.
// Callers allow for a selected object that has no entry here.
sim::Bitmap* bitmap_of(HGDIOBJ handle) {
    auto& bitmaps = sim::desktop().bitmaps;
    auto found = bitmaps.find(sim::key(handle));
    return found == bitmaps.end() ? nullptr : &found->second;
}

// A null window marks a memory DC; ReleaseDC, SelectObject and DeleteDC tell the two kinds apart
// by that field alone. Every DC starts with the stock bitmap selected, so the first SelectObject
// has an earlier object to return.
template <typename Handle>
Handle new_dc(HWND window) {
    auto& desk = sim::desktop();
    HGDIOBJ handle = desk.new_handle();
    desk.dcs.emplace(sim::key(handle), sim::DeviceContext{window, desk.stock_bitmap()});
    return static_cast<Handle>(handle);
}

void render(const sim::SimulatedWindow& window, sim::Bitmap& bitmap) {
    // Only the overlap is drawn: a 100 by 50 window in an 80 by 60 bitmap writes 80 by 50 pixels
    // and leaves the last 10 rows as they were.
    const LONG width = std::min(bitmap.width, window.rect.right - window.rect.left);
    const LONG height = std::min(bitmap.height, window.rect.bottom - window.rect.top);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
            bitmap.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.width) +
                          static_cast<std::size_t>(x)] = window.pixel(x, y);
}

// GetDIBits neither scales nor converts, so the header must match the bitmap exactly. Only the
// sign of the height is free, as it chooses the row order.
bool describes(const BITMAPINFOHEADER& header, const sim::Bitmap& bitmap) {
    return header.biSize == sizeof(BITMAPINFOHEADER) && header.biPlanes == 1 &&
           header.biBitCount == 32 && header.biCompression == BI_RGB &&
           header.biWidth == bitmap.width &&
           (header.biHeight == bitmap.height || header.biHeight == -bitmap.height);
}

// One scan line as a 32-bit DIB stores it: blue, green, red, then an unused byte.
void write_row(const sim::Bitmap& bitmap, LONG row, unsigned char* target) {
    // The row counts from the top as render stored it and must lie below the bitmap's height; the
    // target needs four bytes for each pixel of the width.
    const std::uint32_t* source =
        bitmap.pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(bitmap.width);
    for (LONG x = 0; x < bitmap.width; ++x, target += 4) {
        const std::uint32_t pixel = source[x];
        // Shifting keeps the byte order independent of the host: 0x00112233 is written as 33 22 11
        // 00.
        target[0] = static_cast<unsigned char>(pixel & 0xFF);
        target[1] = static_cast<unsigned char>((pixel >> 8) & 0xFF);
        target[2] = static_cast<unsigned char>((pixel >> 16) & 0xFF);
        target[3] = 0;
    }
}

}  // namespace

extern "C" {

HDC GetWindowDC(HWND hWnd) {
    if (!sim::enter("GetWindowDC", hWnd) || !sim::desktop().find(hWnd)) return nullptr;
    return new_dc<HDC>(hWnd);
}

int ReleaseDC(HWND hWnd, HDC hDC) {
    if (!sim::enter("ReleaseDC", hWnd, hDC)) return 0;
    auto* dc = dc_of(hDC);
    // The DC must belong to this very window. A memory DC has no window and fails here; DeleteDC
    // is its counterpart.
    if (!dc || !dc->window || dc->window != hWnd) return 0;
    sim::desktop().dcs.erase(sim::key(hDC));
    return 1;
}

BOOL PrintWindow(HWND hwnd, HDC hdcBlt, UINT nFlags) {
    if (!sim::enter("PrintWindow", hwnd, hdcBlt, nFlags)) return FALSE;
    auto* window = sim::desktop().find(hwnd);
    auto* dc = dc_of(hdcBlt);
    // A minimised window has nothing to draw but its caption; the simulation draws nothing.
    if (!window || !dc || window->state == sim::ShowState::minimized) return FALSE;
    // A selected object without an entry in the bitmap table takes no pixels, yet the call still
    // reports success.
    if (auto* bitmap = bitmap_of(dc->selected)) render(*window, *bitmap);
    return TRUE;
}

HDC CreateCompatibleDC(HDC hdc) {
    if (!sim::enter("CreateCompatibleDC", hdc)) return nullptr;
    // Null is accepted as "no reference DC", but any other handle has to be a known one.
    if (hdc && !dc_of(hdc)) return nullptr;
    return new_dc<HDC>(nullptr);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    if (!sim::enter("CreateCompatibleBitmap", hdc, cx, cy)) return nullptr;
    // The product is taken in 64 bits: 65536 by 65536 would overflow an int, but here it exceeds
    // the limit and is refused. 16384 by 16384 is exactly the limit and passes.
    if (!dc_of(hdc) || cx <= 0 || cy <= 0 || static_cast<long long>(cx) * cy > largest_bitmap)
        return nullptr;
    auto& desk = sim::desktop();
    HGDIOBJ handle = desk.new_handle();
    // The vector starts zeroed, so pixels that PrintWindow never reaches read back as zero.
    sim::Bitmap bitmap{cx, cy, std::vector<std::uint32_t>(static_cast<std::size_t>(cx) *
                                                          static_cast<std::size_t>(cy)),
                       nullptr};
    desk.bitmaps.emplace(sim::key(handle), std::move(bitmap));
    return static_cast<HBITMAP>(handle);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    if (!sim::enter("SelectObject", hdc, h)) return nullptr;
    auto& desk = sim::desktop();
    auto* dc = dc_of(hdc);
    auto* bitmap = bitmap_of(h);
    // The stock bitmap is exempt from the one-DC rule, so any number of DCs can hold it at once.
    const bool stock = h == desk.stock_bitmap();
    // Bitmaps go into memory DCs only, and into one DC at a time.
    if (!dc || dc->window || (!stock && (!bitmap || bitmap->selected_in))) return nullptr;
    // Runs after all the checks, so a refused call changes nothing. Freeing the previous bitmap
    // here is what lets DeleteObject accept it later.
    if (auto* previous = bitmap_of(dc->selected)) previous->selected_in = nullptr;
    if (bitmap) bitmap->selected_in = hdc;
    return std::exchange(dc->selected, h);
}

BOOL DeleteObject(HGDIOBJ ho) {
    if (!sim::enter("DeleteObject", ho)) return FALSE;
    auto& desk = sim::desktop();
    // Deleting the stock bitmap reports success but leaves it in place, since other DCs may have
    // it selected.
    if (ho && ho == desk.stock_bitmap()) return TRUE;
    auto* bitmap = bitmap_of(ho);
    // NOTE: Win32 will not delete a bitmap that is still selected into a device context.
    if (!bitmap || bitmap->selected_in) return FALSE;
    desk.bitmaps.erase(sim::key(ho));
    return TRUE;
}

BOOL DeleteDC(HDC hdc) {
    if (!sim::enter("DeleteDC", hdc)) return FALSE;
    auto* dc = dc_of(hdc);
    if (!dc || dc->window) return FALSE;
    // The bitmap outlives its DC and becomes free to select or delete. This has to come before the
    // erase, which ends the life of the entry dc points to.
    if (auto* bitmap = bitmap_of(dc->selected)) bitmap->selected_in = nullptr;
    sim::desktop().dcs.erase(sim::key(hdc));
    return TRUE;
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
              UINT usage) {
    if (!sim::enter("GetDIBits", hdc, hbm, start, cLines, lpvBits, lpbmi, usage)) return 0;
    auto* bitmap = bitmap_of(hbm);
    if (!dc_of(hdc) || !bitmap || !lpbmi || usage != DIB_RGB_COLORS ||
        !describes(lpbmi->bmiHeader, *bitmap))
        return 0;
    const auto height = static_cast<UINT>(bitmap->height);
    if (!lpvBits || start >= height) return 0;
    // With start below height the subtraction cannot wrap, and the sum cannot pass height: height
    // 100, start 90 and a huge cLines give an end of 100.
    const UINT end = std::min(height, start + std::min(cLines, height - start));
    const bool top_down = lpbmi->bmiHeader.biHeight < 0;
    auto* target = static_cast<unsigned char*>(lpvBits);
    // Four bytes per pixel already meet the DIB rule of rows aligned to four bytes, so no padding
    // is needed.
    const std::size_t stride = static_cast<std::size_t>(bitmap->width) * 4;
    for (UINT line = start; line < end; ++line, target += stride) {
        const auto row = static_cast<LONG>(top_down ? line : height - 1 - line);
        write_row(*bitmap, row, target);
    }
    return static_cast<int>(end - start);
}

}  // extern "C"
