/*
 * Turns a list of code lengths into a flat table that decode() can index with the next max_bits_
 * bits. Both importers fill lengths_ from the bit stream and end in build(), which assigns the
 * codes, so symbols may be decoded only after an import has returned true. import_huffman() runs a
 * second, smaller decoder of the same class to read its lengths. A successful import rewrites
 * every length and the whole table, so one decoder can serve many streams.
 */
#include "devices/disc/chd/chd_huffman.h"

#include <algorithm>

namespace chd {

HuffmanDecoder::HuffmanDecoder(int codes, int max_bits)
    : codes_(codes), max_bits_(max_bits), lengths_(size_t(codes)), lookup_(size_t(1) << max_bits) {}

bool HuffmanDecoder::build() {
    // Codes per length, then each length's first code, from the longest down.
    uint32_t first[33] = {};
    for (int s = 0; s < codes_; ++s) {
        if (lengths_[size_t(s)] > max_bits_) return false;
        ++first[lengths_[size_t(s)]];
    }
    // Lengths 1, 2, 2 give first[2] = 0 and first[1] = 1, hence the codes 1, 00 and 01.
    uint32_t start = 0;
    for (int length = 32; length > 0; --length) {
        const uint32_t end = start + first[length];
        // Codes of one length must pair up under shorter prefixes, so an odd end fits no tree;
        // length 1 is exempt because a lone one-bit code is accepted.
        if (length != 1 && end % 2 != 0) return false;
        first[length] = start;
        start = end / 2;
    }
    std::fill(lookup_.begin(), lookup_.end(), uint16_t(0));
    for (int s = 0; s < codes_; ++s) {
        const int length = lengths_[size_t(s)];
        if (length == 0) continue;
        const uint32_t code = first[length]++;
        if (code >= (uint32_t(1) << length)) return false;  // more codes than the length holds
        const int shift = max_bits_ - length;
        const uint16_t entry = uint16_t(s << 5 | length);
        // A short code owns each index that begins with its bits: length 2 with max_bits 8 fills
        // 64 entries.
        std::fill(lookup_.begin() + (size_t(code) << shift), lookup_.begin() + (size_t(code + 1) << shift), entry);
    }
    return true;
}

bool HuffmanDecoder::import_rle(BitReader& bits) {
    const int width = max_bits_ >= 16 ? 5 : max_bits_ >= 8 ? 4 : 3;
    int s = 0;
    while (s < codes_) {
        const uint32_t length = bits.read(width);
        if (length != 1) {
            lengths_[size_t(s++)] = uint8_t(length);
            continue;
        }
        // 1 escapes: 1 again is a length of 1, else a length and a repeat count.
        const uint32_t repeated = bits.read(width);
        if (repeated == 1) {
            lengths_[size_t(s++)] = 1;
            continue;
        }
        const uint32_t count = bits.read(width) + 3;
        // A run past the last symbol is refused here, while import_huffman() cuts it short.
        if (count > uint32_t(codes_ - s)) return false;
        for (uint32_t i = 0; i < count; ++i) lengths_[size_t(s++)] = uint8_t(repeated);
    }
    return !bits.overrun() && build();
}

bool HuffmanDecoder::import_huffman(BitReader& bits) {
    // A small code of 24 symbols carries the lengths: symbol n > 0 is length n - 1, symbol 0
    // repeats the last length. Its own lengths are 3 bits each, 7 ending the list early.
    HuffmanDecoder small(24, 6);
    small.lengths_[0] = uint8_t(bits.read(3));
    const int start = int(bits.read(3)) + 1;
    uint32_t last_read = 0;
    for (int i = 1; i < 24; ++i) {
        if (i < start || last_read == 7) {
            small.lengths_[size_t(i)] = 0;
            continue;
        }
        last_read = bits.read(3);
        small.lengths_[size_t(i)] = uint8_t(last_read == 7 ? 0 : last_read);
    }
    if (bits.overrun() || !small.build()) return false;

    int count_bits = 0;
    // Width of the extended repeat count: 256 codes leave 247, which takes 8 bits.
    for (int rest = codes_ - 9; rest > 0; rest >>= 1) ++count_bits;
    int s = 0;
    uint8_t last = 0;
    while (s < codes_) {
        const int symbol = small.decode(bits);
        if (symbol < 0 || bits.overrun()) return false;
        if (symbol != 0) {
            lengths_[size_t(s++)] = last = uint8_t(symbol - 1);
            continue;
        }
        uint32_t count = bits.read(3) + 2;
        if (count == 9) count += bits.read(count_bits);
        for (; count > 0 && s < codes_; --count) lengths_[size_t(s++)] = last;
    }
    return !bits.overrun() && build();
}

}  // namespace chd
