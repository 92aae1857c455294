#pragma once
// Reads typed values off the front of a fuzzer's bytes; past the end, everything is 0.
#include <cstddef>
#include <cstdint>
#include <string>

namespace ponzo::fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }
    bool Bool() { return (Byte() & 1) != 0; }

    std::int32_t Int32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
        return static_cast<std::int32_t>(v);
    }

    // A value in [lo, hi], with hi - lo below 65536.
    int InRange(int lo, int hi) {
        const int wide = (Byte() << 8) | Byte();
        return lo + wide % (hi - lo + 1);
    }

    // A text of up to maxLength bytes, any bytes at all.
    std::string Text(std::size_t maxLength) {
        std::string text;
        const std::size_t length = Byte() % (maxLength + 1);
        while (text.size() < length && size_ > 0) text += static_cast<char>(Byte());
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace ponzo::fuzz
