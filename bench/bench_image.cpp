// The BGRA to RGB conversion of a screen-sized capture, against a memcpy of its source bytes.
//
// Configure with -DCMAKE_BUILD_TYPE=Release -DVELVANE_TESTS=ON (Google Benchmark installed), then
//   cmake --build build --target bench_image && build/bench/bench_image --benchmark_min_time=0.5s
// The conversion should take at most 1.5 times the memcpy of the same size.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "core/image.hpp"

namespace {

std::size_t pixels(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0)) * static_cast<std::size_t>(state.range(1));
}

// Both buffers are written once before timing so that no page fault is measured.
std::vector<unsigned char> source_of(std::size_t count) {
    std::vector<unsigned char> source(4 * count);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 31);
    return source;
}

void memcpy_source(benchmark::State& state) {
    const auto count = pixels(state);
    const auto source = source_of(count);
    std::vector<unsigned char> target(source.size(), 1);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void bgra_to_rgb(benchmark::State& state) {
    const auto count = pixels(state);
    const auto source = source_of(count);
    std::vector<unsigned char> target(3 * count, 1);
    for (auto _ : state) {
        velvane::core::bgra_to_rgb(source.data(), target.data(), count);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

}  // namespace

BENCHMARK(memcpy_source)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK(bgra_to_rgb)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
