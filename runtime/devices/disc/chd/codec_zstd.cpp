// "zstd": one Zstandard frame holding the hunk.
#include <zstd.h>

#include "devices/disc/chd/chd_codec.h"

namespace chd {
namespace {

class ZstdCodec final : public Codec {
public:
    ZstdCodec() : context_(ZSTD_createDCtx()) {}
    ~ZstdCodec() override { ZSTD_freeDCtx(context_); }

    bool decompress(const uint8_t* src, uint32_t src_bytes, uint8_t* dst, uint32_t size) override {
        // The context is created once and reused for each hunk; if creating it failed, every call
        // returns false.
        if (!context_) return false;
        const size_t n = ZSTD_decompressDCtx(context_, dst, size, src, src_bytes);
        // A frame that decodes without error but yields fewer bytes than the hunk holds is still a
        // failure.
        return !ZSTD_isError(n) && n == size;
    }

private:
    ZSTD_DCtx* context_;
};

}  // namespace

std::unique_ptr<Codec> make_zstd_codec() { return std::make_unique<ZstdCodec>(); }

}  // namespace chd
