// The fuzz targets' reader of libFuzzer's bytes: fields taken front to back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velvane::fuzz {

// Reads the input front to back; past its end every read gives zeros.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= std::uint32_t{byte()} << (8 * i);
        return value;
    }
    std::string_view take(std::size_t count) {
        count = std::min(count, size_ - at_);
        std::string_view taken(reinterpret_cast<const char*>(data_ + at_), count);
        at_ += count;
        return taken;
    }
    std::string_view rest() { return take(size_ - at_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace velvane::fuzz
