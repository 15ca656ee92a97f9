// The failure report shared by the fuzz targets: a message, then an abort libFuzzer records.
#include <cstdio>
#include <cstdlib>

#include "fuzz/utf8.hpp"

namespace velvane::fuzz {

void fail(const char* what) {
    std::fprintf(stderr, "velvane fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace velvane::fuzz
