// Owners of the GDI objects of one capture; each gives its object back the way Win32 asks.
#pragma once

#include "windows/win32.hpp"

namespace velvane::windows {

// Holds one object and keeps it from being copied; the owners below say how it goes back.
template <typename Handle>
class GdiOwner {
public:
    explicit GdiOwner(Handle handle) : handle_(handle) {}
    GdiOwner(const GdiOwner&) = delete;
    GdiOwner& operator=(const GdiOwner&) = delete;

    Handle get() const { return handle_; }

protected:
    ~GdiOwner() = default;

    Handle handle_;
};

// The device context of the whole window, frame included.
class WindowDC : public GdiOwner<HDC> {
public:
    explicit WindowDC(HWND hwnd) : GdiOwner(GetWindowDC(hwnd)), hwnd_(hwnd) {}
    ~WindowDC() {
        if (handle_) ReleaseDC(hwnd_, handle_);
    }

private:
    HWND hwnd_;
};

class MemoryDC : public GdiOwner<HDC> {
public:
    explicit MemoryDC(HDC compatible) : GdiOwner(CreateCompatibleDC(compatible)) {}
    ~MemoryDC() {
        if (handle_) DeleteDC(handle_);
    }
};

class CompatibleBitmap : public GdiOwner<HBITMAP> {
public:
    CompatibleBitmap(HDC compatible, int width, int height)
        : GdiOwner(CreateCompatibleBitmap(compatible, width, height)) {}
    ~CompatibleBitmap() {
        if (handle_) DeleteObject(handle_);
    }
};

// An object selected into a device context until the owner puts the previous one back.
class Selection : public GdiOwner<HGDIOBJ> {
public:
    Selection(HDC dc, HGDIOBJ object) : GdiOwner(SelectObject(dc, object)), dc_(dc) {}
    ~Selection() {
        if (handle_) SelectObject(dc_, handle_);
    }

private:
    HDC dc_;
};

}  // namespace velvane::windows
