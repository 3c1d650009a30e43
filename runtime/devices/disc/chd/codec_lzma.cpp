// "lzma": a raw LZMA1 stream with lc 3, lp 0, pb 2 and no end mark; the hunk's size ends it.
#include <lzma.h>

#include <algorithm>

#include "devices/disc/chd/chd_codec.h"

namespace chd {
namespace {

class LzmaCodec final : public Codec {
public:
    explicit LzmaCodec(uint32_t hunk_bytes) : dictionary_(std::max<uint32_t>(hunk_bytes, LZMA_DICT_SIZE_MIN)) {}
    ~LzmaCodec() override { lzma_end(&stream_); }

    bool decompress(const uint8_t* src, uint32_t src_bytes, uint8_t* dst, uint32_t size) override {
        lzma_options_lzma options{};
        options.dict_size = dictionary_;  // a hunk never reaches further back than itself
        options.lc = 3;
        options.lp = 0;
        options.pb = 2;
        options.ext_flags = 0;  // an end mark is an error
        options.ext_size_low = size;
        options.ext_size_high = 0;
        const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_raw_decoder(&stream_, filters) != LZMA_OK) return false;
        stream_.next_in = src;
        stream_.avail_in = src_bytes;
        stream_.next_out = dst;
        stream_.avail_out = size;
        const lzma_ret rc = lzma_code(&stream_, LZMA_FINISH);
        return rc == LZMA_STREAM_END && stream_.avail_out == 0;
    }

private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
    uint32_t dictionary_;
};

}  // namespace

std::unique_ptr<Codec> make_lzma_codec(uint32_t hunk_bytes) { return std::make_unique<LzmaCodec>(hunk_bytes); }

}  // namespace chd
