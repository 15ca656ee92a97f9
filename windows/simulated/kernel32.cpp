// The simulated kernel32 calls: UTF-16 to UTF-8 conversion and a real pause.
#include <chrono>
#include <string>
#include <thread>

#include "windows/simulated/calls.hpp"

namespace sim = velvane::windows::simulated;

namespace {

constexpr char32_t replacement = 0xFFFD;

// UTF-16 writes a code point above U+FFFF as a high unit followed by a low one; either alone is
// unpaired.
bool high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Expects a code point that is no surrogate; utf8 replaces unpaired ones before calling.
void append_utf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC takes this branch and becomes E2 82 AC: its top four bits go into the lead byte,
        // then six bits into each following byte.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// NOTE: Win32's UTF-8 conversion turns each unpaired surrogate into U+FFFD unless the
// caller asks for an error instead.
std::string utf8(const WCHAR* text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t unit = text[i];
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // counts as unpaired.
        if (high_surrogate(unit) && i + 1 < count && low_surrogate(text[i + 1])) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
            // written as F0 9F 98 80.
            append_utf8(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00u), out);
            ++i;
        } else if (high_surrogate(unit) || low_surrogate(unit)) {
            // Only the unpaired unit is consumed; whatever follows it is converted on its own.
            append_utf8(replacement, out);
        } else {
            append_utf8(unit, out);
        }
    }
    return out;
}

}  // namespace

extern "C" {

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
    if (!sim::enter("WideCharToMultiByte", CodePage, dwFlags, lpWideCharStr, cchWideChar,
                    lpMultiByteStr, cbMultiByte, lpDefaultChar, lpUsedDefaultChar))
        return 0;
    // Only what UTF-8 allows: no flags, no default character, a source of some length.
    if (CodePage != CP_UTF8 || dwFlags != 0 || lpDefaultChar || lpUsedDefaultChar ||
        !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0)
        return 0;
    std::size_t count = static_cast<std::size_t>(cchWideChar);
    // A length of -1 means the source is null-terminated, and the terminator is converted too:
    // "ab" yields 3 bytes. With an explicit count no terminator is added.
    if (cchWideChar == -1) count = std::char_traits<char16_t>::length(lpWideCharStr) + 1;
    const std::string out = utf8(lpWideCharStr, count);
    // A zero buffer size asks only for the bytes needed, so callers can convert in two passes.
    if (cbMultiByte == 0) return static_cast<int>(out.size());
    // A buffer that is too small fails before anything is written, so no partial text is left in
    // it.
    if (!lpMultiByteStr || out.size() > static_cast<std::size_t>(cbMultiByte)) return 0;
    out.copy(lpMultiByteStr, out.size());
    return static_cast<int>(out.size());
}

void Sleep(DWORD dwMilliseconds) {
    if (!sim::enter("Sleep", dwMilliseconds)) return;
    // Blocks the calling thread for real, so tests that reach this call take that long.
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

}  // extern "C"
