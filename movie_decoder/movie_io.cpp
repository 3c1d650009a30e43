// The movie file as FFmpeg reads it, and the path rule.
#include <cerrno>
#include <cstdio>

#include "movie_decoder/movie_decoder_internal.h"

namespace vantorque::movie_decoder {

// A short read is passed on as it is. End of file or an error is reported only when not one byte
// came, so bytes read before a failure are not lost.
int read_bytes(void* opaque, uint8_t* buffer, int size) {
    auto* d = static_cast<hd_decoder*>(opaque);
    if (size <= 0) return AVERROR_EOF;
    const size_t got = std::fread(buffer, 1, size_t(size), d->file);
    if (got > 0) return int(got);
    return std::ferror(d->file) ? AVERROR(EIO) : AVERROR_EOF;
}

int64_t seek_bytes(void* opaque, int64_t offset, int whence) {
    auto* d = static_cast<hd_decoder*>(opaque);
    if (whence & AVSEEK_SIZE) return d->file_size;
    // FFmpeg may add this flag to whence; it has to go before the range check, which lets only
    // SEEK_SET, SEEK_CUR and SEEK_END through.
    whence &= ~AVSEEK_FORCE;
    if (whence < 0 || whence > SEEK_END) return AVERROR(EINVAL);
    if (fseeko(d->file, off_t(offset), whence) != 0) return AVERROR(EIO);
    const off_t at = ftello(d->file);
    return at < 0 ? AVERROR(EIO) : int64_t(at);
}

bool valid_utf8(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        const unsigned c = *s++;
        if (c < 0x80) continue;
        int more;
        uint32_t value, least;
        if ((c & 0xE0) == 0xC0) {
            // least is the smallest value that needs this length: C0 80 decodes to 0, below 0x80,
            // and is refused as overlong.
            more = 1, value = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, value = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, value = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        for (int i = 0; i < more; ++i, ++s) {
            // The closing zero is no continuation byte, so a sequence cut short fails here before
            // anything past the text is read.
            if ((*s & 0xC0) != 0x80) return false;
            value = (value << 6) | (*s & 0x3F);
        }
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    }
    return true;
}

}  // namespace vantorque::movie_decoder
