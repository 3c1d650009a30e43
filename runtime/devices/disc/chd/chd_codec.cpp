/*
 * Maps a compressor tag to a new decompressor. The three general codecs in CD form share one
 * factory, which gets the tag to tell them apart, while CD FLAC has its own; an unknown tag gives
 * null.
 */
#include "devices/disc/chd/chd_codec.h"

#include "devices/disc/chd/chd_format.h"

namespace chd {

std::unique_ptr<Codec> make_codec(uint32_t tag, uint32_t hunk_bytes) {
    switch (tag) {
    case kCodecZlib: return make_zlib_codec();
    case kCodecLzma: return make_lzma_codec(hunk_bytes);
    case kCodecZstd: return make_zstd_codec();
    case kCodecHuff: return make_huff_codec();
    case kCodecFlac: return make_flac_codec();
    case kCodecCdZlib:
    case kCodecCdLzma:
    case kCodecCdZstd: return make_cd_codec(tag, hunk_bytes);
    case kCodecCdFlac: return make_cd_flac_codec(hunk_bytes);
    default: return nullptr;
    }
}

}  // namespace chd
