/* Canonical Huffman codes as CHD files carry them: the code lengths come first (run-length
 * coded for the hunk map, themselves Huffman coded for the "huff" codec), the codes follow
 * from the lengths, longest codes lowest. */
#ifndef MORVELANT_DEVICES_CHD_HUFFMAN_H
#define MORVELANT_DEVICES_CHD_HUFFMAN_H
#include <cstdint>
#include <vector>

#include "devices/disc/chd/chd_bits.h"

namespace chd {

class HuffmanDecoder {
public:
    HuffmanDecoder(int codes, int max_bits);

    // Each reads the code lengths and builds the table; false on lengths that make no code.
    bool import_rle(BitReader& bits);
    bool import_huffman(BitReader& bits);

    // The next symbol, -1 for bits that start no code.
    int decode(BitReader& bits) const {
        const uint16_t entry = lookup_[bits.peek(max_bits_)];
        if (entry == 0) return -1;
        bits.skip(entry & 0x1F);
        return entry >> 5;
    }

private:
    bool build();

    int codes_;
    int max_bits_;
    std::vector<uint8_t> lengths_;
    std::vector<uint16_t> lookup_;  // by the next max_bits bits: symbol << 5 | length; 0 for none
};

}  // namespace chd
#endif
