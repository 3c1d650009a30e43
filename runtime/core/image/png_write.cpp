/*
 * Writes a PNG front to back: signature, IHDR, one IDAT, IEND. The pixel rows are first copied
 * with a filter byte each, then wrapped in a zlib stream of stored blocks, so both buffers exist
 * in memory at once. Write errors are not checked at each step but read from the stream's error
 * indicator at the end.
 */
#include "core/image/png_write.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/hash/checksum.h"

namespace {

void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

}  // namespace

extern "C" {

uint32_t png_crc32_update(uint32_t crc, const uint8_t* data, size_t length) {
    return crc32_update(crc, data, length);
}

uint32_t png_crc_update(uint32_t crc, const uint8_t* data, size_t length) { return crc32_update(crc, data, length); }

// The CRC covers type and data but not the length field. Data may be null when length is 0, as for
// IEND.
void png_write_chunk(FILE* file, const char type[4], const uint8_t* data, uint32_t length) {
    uint8_t word[4];
    put32(word, length);
    std::fwrite(word, 1, 4, file);
    std::fwrite(type, 1, 4, file);
    if (length) std::fwrite(data, 1, length, file);
    uint32_t crc = png_crc32_update(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(type), 4);
    if (length) crc = png_crc32_update(crc, data, length);
    put32(word, ~crc);
    std::fwrite(word, 1, 4, file);
}

bool write_png(FILE* file, const uint8_t* pixels, uint32_t width, uint32_t height, int bytes_per_pixel) {
    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::fwrite(signature, 1, 8, file);
    uint8_t header[13] = {};
    put32(header, width);
    put32(header + 4, height);
    header[8] = 8;
    // Colour type 6 is RGBA and 2 is RGB; the three bytes after it stay 0 for the standard
    // compression and filter methods and no interlacing.
    header[9] = bytes_per_pixel == 4 ? 6 : 2;
    png_write_chunk(file, "IHDR", header, 13);

    const size_t row = size_t(width) * size_t(bytes_per_pixel);
    const size_t filtered_size = size_t(height) * (row + 1);
    // Asks for at least one byte, since malloc(0) may return null and would look like a failure.
    uint8_t* filtered = static_cast<uint8_t*>(std::malloc(filtered_size ? filtered_size : 1));
    if (!filtered) return false;
    for (uint32_t y = 0; y < height; ++y) {
        filtered[y * (row + 1)] = 0;
        std::memcpy(filtered + y * (row + 1) + 1, pixels + y * row, row);
    }
    // A stored block holds at most 65535 bytes, and an empty image still needs one final block.
    // For 200x200 RGBA, 200 * 801 = 160200 bytes make 3 blocks, the last of 29130, and a stream of
    // 2 + 15 + 160200 + 4 = 160221 bytes.
    const size_t blocks = filtered_size ? (filtered_size + 65534) / 65535 : 1;
    const size_t stream_size = 2 + blocks * 5 + filtered_size + 4;
    uint8_t* stream = static_cast<uint8_t*>(std::malloc(stream_size));
    if (!stream) {
        std::free(filtered);
        return false;
    }
    uint8_t* out = stream;
    *out++ = 0x78, *out++ = 0x01;
    size_t done = 0;
    for (size_t b = 0; b < blocks; ++b) {
        const size_t left = filtered_size - done;
        const uint16_t n = uint16_t(left < 65535 ? left : 65535);
        *out++ = b + 1 == blocks ? 1 : 0;
        *out++ = uint8_t(n), *out++ = uint8_t(n >> 8);
        *out++ = uint8_t(~n), *out++ = uint8_t(uint16_t(~n) >> 8);
        std::memcpy(out, filtered + done, n);
        out += n, done += n;
    }
    // Taken over the filtered rows, the data a reader gets after inflating, not over the block
    // headers.
    put32(out, png_adler32(filtered, filtered_size));
    png_write_chunk(file, "IDAT", stream, uint32_t(stream_size));
    png_write_chunk(file, "IEND", nullptr, 0);
    std::free(stream);
    std::free(filtered);
    // A buffered stream reports a full disk only when it flushes.
    return std::fflush(file) == 0 && !std::ferror(file);
}

int png_write_image(FILE* file, const uint8_t* pixels, uint32_t width, uint32_t height, int bytes_per_pixel) {
    return write_png(file, pixels, width, height, bytes_per_pixel) ? 1 : 0;
}

}  // extern "C"
