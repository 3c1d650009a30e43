/* Hunk decompressors, one per compressor tag. Each fills exactly `size` bytes or fails;
 * a decompressor keeps its working state between hunks of one file. */
#ifndef MORVELANT_DEVICES_CHD_CODEC_H
#define MORVELANT_DEVICES_CHD_CODEC_H
#include <cstdint>
#include <memory>

namespace chd {

class Codec {
public:
    virtual ~Codec() = default;
    virtual bool decompress(const uint8_t* src, uint32_t src_bytes, uint8_t* dst, uint32_t size) = 0;
};

// The decompressor for a tag, for hunks of hunk_bytes; null for a tag this reader lacks.
std::unique_ptr<Codec> make_codec(uint32_t tag, uint32_t hunk_bytes);

std::unique_ptr<Codec> make_zlib_codec();
std::unique_ptr<Codec> make_lzma_codec(uint32_t hunk_bytes);
std::unique_ptr<Codec> make_zstd_codec();
std::unique_ptr<Codec> make_huff_codec();
std::unique_ptr<Codec> make_flac_codec();
std::unique_ptr<Codec> make_cd_codec(uint32_t tag, uint32_t hunk_bytes);  // cdzl, cdlz, cdzs
std::unique_ptr<Codec> make_cd_flac_codec(uint32_t hunk_bytes);

// libFLAC over bare FLAC frames: fills `samples` stereo 16-bit samples into dst, big- or
// little-endian, and tells how many source bytes the frames took.
class FlacFrames {
public:
    FlacFrames();
    ~FlacFrames();
    FlacFrames(const FlacFrames&) = delete;
    FlacFrames& operator=(const FlacFrames&) = delete;
    bool decode(const uint8_t* src, uint32_t src_bytes, uint32_t block_size, uint8_t* dst, uint32_t samples,
                bool big_endian, uint32_t* used);

private:
    void* decoder_;  // the libFLAC stream decoder, set up again for every hunk
};

}  // namespace chd
#endif
