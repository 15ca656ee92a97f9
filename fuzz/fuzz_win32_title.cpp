// libFuzzer target: arbitrary UTF-16 code units as a window's title on the simulated Win32
// desktop, read through the backend's get_title, and straight through WideCharToMultiByte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/utf8.hpp"
#include "windows/simulated/desktop.hpp"
#include "windows/window.hpp"

namespace velvane::fuzz {
namespace {

namespace sim = windows::simulated;

// Checks UTF-16 to UTF-8 conversion against an independent reference. The input is split into a
// title, a later title and two bytes that steer a direct conversion. check_title puts the titles
// on the shared simulated desktop and compares get_title with reference, while check_conversion
// tries chosen counts and buffer sizes.
bool high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Encodes one code point as UTF-8. It does not reject surrogates itself: reference passes it only
// joined pairs, U+FFFD or plain units.
void append(char32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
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

// The expected title: the units before the first NUL, each unpaired surrogate as U+FFFD.
std::string reference(const std::u16string& units) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    const std::u16string text = units.substr(0, units.find(u'\0'));
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (high_surrogate(text[i]) && i + 1 < text.size() && low_surrogate(text[i + 1])) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            append(0x10000 + ((char32_t{text[i]} - 0xD800) << 10) + (text[i + 1] - 0xDC00u), out);
            ++i;
        } else if (high_surrogate(text[i]) || low_surrogate(text[i])) {
            // Only the lone unit is replaced; the one after it is read on its own, so D800 0041
            // gives U+FFFD and "A".
            append(0xFFFD, out);
        } else {
            append(text[i], out);
        }
    }
    return out;
}

// Reads little-endian pairs, so 41 00 is "A"; an odd last byte is dropped.
std::u16string units_of(const std::uint8_t* data, std::size_t size) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return units;
}

std::string title_of(HWND hwnd) {
    windows::WindowWindows window(std::make_shared<HWND>(hwnd));
    return *window.get_title();
}

// The title as velvane reads it, also when it changes between its length and its text.
void check_title(const std::u16string& title, const std::u16string& later) {
    auto& desk = sim::desktop();
    // The desktop is shared between inputs, so it is reset before and after each check.
    desk.reset();
    sim::WindowSetup setup;
    setup.title = title;
    HWND hwnd = desk.create(setup);
    const std::string read = title_of(hwnd);
    if (!is_utf8(read)) fail("get_title gave ill-formed UTF-8");
    if (read != reference(title)) fail("get_title differs from the reference conversion");

    const std::size_t length = desk.window(hwnd).setup.title.size();
    // The hook holds its own copy of `later`, so it does not depend on this call's reference.
    desk.before("GetWindowTextW", [hwnd, later] { sim::desktop().set_title(hwnd, later); });
    const std::string changed = title_of(hwnd);
    if (!is_utf8(changed)) fail("a title changed midway gave ill-formed UTF-8");
    // Cut at the NUL first, then to the old length: with length 3, "hello" leaves "hel". A pair
    // split by the cut leaves a lone half, which reference turns into U+FFFD.
    const std::u16string kept = later.substr(0, later.find(u'\0')).substr(0, length);
    if (length > 0 && changed != reference(kept)) fail("a changed title was not cut to its length");
    desk.reset();
}

// The two-call conversion with a source count and a target size of the input's choosing,
// into a block of exactly that size.
void check_conversion(const std::u16string& units, std::uint8_t count_choice, std::uint8_t room) {
    // An empty source would make the modulo below divide by zero.
    if (units.empty()) return;
    // Always 1 to units.size(): with 5 units, a choice of 7 gives 7 % 5 + 1 = 3.
    const int count = static_cast<int>(count_choice % units.size()) + 1;
    // A target size of 0 asks only for the number of bytes needed.
    const int needed = WideCharToMultiByte(CP_UTF8, 0, units.data(), count, nullptr, 0, nullptr,
                                           nullptr);
    if (needed <= 0) fail("a conversion of some units needed no room");
    // A room of 0 stands for an exact fit; other values may be too small or too large.
    const int size = room == 0 ? needed : room;
    auto target = std::make_unique<char[]>(static_cast<std::size_t>(size));
    const int written = WideCharToMultiByte(CP_UTF8, 0, units.data(), count, target.get(), size,
                                            nullptr, nullptr);
    // The conversion is all or nothing: a target that is too small must give 0, not a partial
    // count.
    if (written != (size >= needed ? needed : 0)) fail("the conversion wrote an unexpected count");
    if (written > 0 && !is_utf8({target.get(), static_cast<std::size_t>(written)}))
        fail("the conversion wrote ill-formed UTF-8");
}

}  // namespace
}  // namespace velvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velvane;
    if (size < 3) return 0;
    // Doubled because a unit takes two bytes. With data[0] = 4 and 20 bytes in all, the title gets
    // 8 bytes and the later title the remaining 9.
    const std::size_t split = std::min<std::size_t>(size - 3, std::size_t{data[0]} * 2);
    const auto title = fuzz::units_of(data + 3, split);
    const auto later = fuzz::units_of(data + 3 + split, size - 3 - split);
    fuzz::check_title(title, later);
    fuzz::check_conversion(title, data[1], data[2]);
    return 0;
}
