// "huff": every byte of the hunk as a code of one Huffman table of 256 symbols.
#include "devices/disc/chd/chd_bits.h"
#include "devices/disc/chd/chd_codec.h"
#include "devices/disc/chd/chd_huffman.h"

namespace chd {
namespace {

class HuffCodec final : public Codec {
public:
    bool decompress(const uint8_t* src, uint32_t src_bytes, uint8_t* dst, uint32_t size) override {
        BitReader bits(src, src_bytes);
        if (!decoder_.import_huffman(bits)) return false;
        for (uint32_t i = 0; i < size; ++i) {
            const int symbol = decoder_.decode(bits);
            if (symbol < 0) return false;
            dst[i] = uint8_t(symbol);
        }
        return !bits.overrun();
    }

private:
    HuffmanDecoder decoder_{256, 16};
};

}  // namespace

std::unique_ptr<Codec> make_huff_codec() { return std::make_unique<HuffCodec>(); }

}  // namespace chd
