/* Bits of a byte buffer, most significant bit first, as the hunk map and the Huffman codec
 * store them. Reading past the end gives zero bits and marks the reader overrun. */
#ifndef MORVELANT_DEVICES_CHD_BITS_H
#define MORVELANT_DEVICES_CHD_BITS_H
#include <cstddef>
#include <cstdint>

namespace chd {

class BitReader {
public:
    BitReader(const uint8_t* data, size_t bytes) : data_(data), bits_(uint64_t(bytes) * 8) {}

    // The next `count` bits (at most 32) without taking them.
    uint32_t peek(int count) const {
        if (count <= 0) return 0;
        const uint64_t byte = position_ / 8;
        uint64_t window = 0;  // 8 bytes from `byte`, zeros past the end
        for (int i = 0; i < 8; ++i) {
            const uint64_t at = byte + uint64_t(i);
            window = window << 8 | (at < bits_ / 8 ? data_[at] : 0);
        }
        window <<= position_ % 8;
        return uint32_t(window >> (64 - count));
    }
    void skip(int count) { position_ += uint64_t(count > 0 ? count : 0); }
    uint32_t read(int count) {
        const uint32_t v = peek(count);
        skip(count);
        return v;
    }

    bool overrun() const { return position_ > bits_; }
    // Bytes taken so far, a partly read byte included.
    uint64_t bytes_used() const { return (position_ + 7) / 8; }

private:
    const uint8_t* data_;
    uint64_t bits_;
    uint64_t position_ = 0;
};

}  // namespace chd
#endif
