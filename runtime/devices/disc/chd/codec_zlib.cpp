// "zlib": a raw deflate stream (no zlib header) that ends where the hunk ends.
#include <zlib.h>

#include <cstring>

#include "devices/disc/chd/chd_codec.h"

namespace chd {
namespace {

class ZlibCodec final : public Codec {
public:
    ZlibCodec() { ready_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
    ~ZlibCodec() override {
        if (ready_) inflateEnd(&z_);
    }

    bool decompress(const uint8_t* src, uint32_t src_bytes, uint8_t* dst, uint32_t size) override {
        if (!ready_ || inflateReset(&z_) != Z_OK) return false;
        z_.next_in = const_cast<Bytef*>(src);
        z_.avail_in = src_bytes;
        z_.next_out = dst;
        z_.avail_out = size;
        const int rc = inflate(&z_, Z_FINISH);
        return rc == Z_STREAM_END && z_.total_out == size;
    }

private:
    z_stream z_{};
    bool ready_ = false;
};

}  // namespace

std::unique_ptr<Codec> make_zlib_codec() { return std::make_unique<ZlibCodec>(); }

}  // namespace chd
