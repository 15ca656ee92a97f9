// BGRA and RGBA to RGB conversion: an SSSE3 shuffle where the CPU has one, a byte loop elsewhere.
#include "core/image.hpp"

#include <cstdint>
#include <limits>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#define VELVANE_SSSE3 1
#include <immintrin.h>
#endif

namespace velvane::core {
namespace {

// `red` is the source's byte offset of red in a pixel: 2 for BGRA, 0 for RGBA.
void convert_scalar(const unsigned char* source, unsigned char* target, std::size_t count,
                    int red) {
    for (std::size_t i = 0; i < count; ++i, source += 4, target += 3) {
        target[0] = source[red];
        target[1] = source[1];
        target[2] = source[2 - red];
    }
}

#if VELVANE_SSSE3
__attribute__((target("ssse3"))) __m128i packed(const unsigned char* source, __m128i mask) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source)), mask);
}

// Sixteen pixels a round: four shuffles pack 64 source bytes into 48, stored as three
// whole vectors so that nothing is written past the end of the row.
__attribute__((target("ssse3"))) std::size_t convert_ssse3(const unsigned char* source,
                                                           unsigned char* target,
                                                           std::size_t count, int red) {
    const __m128i mask =
        red == 2 ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                 : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    std::size_t done = 0;
    for (; done + 16 <= count; done += 16, source += 64, target += 48) {
        __m128i p0 = packed(source, mask), p1 = packed(source + 16, mask);
        __m128i p2 = packed(source + 32, mask), p3 = packed(source + 48, mask);
        __m128i out0 = _mm_or_si128(p0, _mm_slli_si128(p1, 12));
        __m128i out1 = _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8));
        __m128i out2 = _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), out0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 16), out1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 32), out2);
    }
    return done;
}

bool has_ssse3() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#endif

void convert(const unsigned char* source, unsigned char* target, std::size_t count, int red) {
    std::size_t done = 0;
#if VELVANE_SSSE3
    if (has_ssse3()) done = convert_ssse3(source, target, count, red);
#endif
    convert_scalar(source + 4 * done, target + 3 * done, count - done, red);
}

}  // namespace

void bgra_to_rgb(const unsigned char* source, unsigned char* target, std::size_t count) noexcept {
    convert(source, target, count, 2);
}

void rgba_to_rgb(const unsigned char* source, unsigned char* target, std::size_t count) noexcept {
    convert(source, target, count, 0);
}

Screenshot rgb_image(const unsigned char* bgra, std::size_t width, std::size_t height) {
    constexpr auto limit = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
    if (width != 0 && height > limit / 4 / width) throw std::bad_alloc();
    Screenshot image = new_screenshot(height, width);
    bgra_to_rgb(bgra, image.mutable_data(), width * height);
    return image;
}

}  // namespace velvane::core
