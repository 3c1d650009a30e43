// Encoded pictures for the decoding, preload and install tests, made by the encoders of
// the libraries the decoder uses: stb_image_write for PNG and JPEG, libwebp for WebP
// and libwebpmux for an animated WebP. Headers alone are written byte by byte.
#pragma once
#include <stb/stb_image_write.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "texpacks/rgba_image.h"

namespace texpack_test {

using Bytes = std::vector<uint8_t>;

// A picture whose pixels differ from their neighbours; alpha varies too unless opaque.
inline texpack::Image pattern(uint32_t width, uint32_t height, bool opaque = false) {
    texpack::Image image;
    image.width = width;
    image.height = height;
    // Four bytes per pixel, rows without padding. Widening to size_t first keeps the product from
    // wrapping in 32 bits.
    image.pixels.resize(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &image.pixels[(size_t(y) * width + x) * 4];
            // The casts wrap modulo 256: at x = 40, y = 0 red is 280 - 256 = 24.
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t(y * 5 + 3 * x);
            p[2] = uint8_t(x ^ y);
            // Ranges from 192 to 255 and never reaches 0. That matters for the WebP round trip,
            // because libwebp's simple lossless encoder may change the colour of fully transparent
            // pixels.
            p[3] = opaque ? 255 : uint8_t(255 - (x + y) % 64);
        }
    return image;
}

// A smooth picture, opaque: what a lossy codec keeps close.
inline texpack::Image gradient(uint32_t width, uint32_t height) {
    // Supplies the size and the alpha of 255; the three colour channels are overwritten below.
    texpack::Image image = pattern(width, height, true);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &image.pixels[(size_t(y) * width + x) * 4];
            // Runs from 0 at the left edge to 255 at the right: at width 32, x = 16 gives 4080 /
            // 31 = 131. A width of 1 divides by 1 and not by 0, and the next line treats the
            // height the same way.
            p[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = 128;
        }
    return image;
}

// The write callback for stb_image_write, with a Bytes as its context. The encoder may hand over
// its output in several pieces, so each call adds to the end.
inline void append(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

inline Bytes png_of(const texpack::Image& image) {
    Bytes out;
    if (!stbi_write_png_to_func(append, &out, int(image.width), int(image.height), 4, image.pixels.data(),
                                int(image.width * 4)))
        throw std::runtime_error("PNG encoding failed");
    return out;
}

// The alpha channel is passed in but JPEG does not keep it, so only opaque pictures can come back
// as they were.
inline Bytes jpeg_of(const texpack::Image& image, int quality = 95) {
    Bytes out;
    if (!stbi_write_jpg_to_func(append, &out, int(image.width), int(image.height), 4, image.pixels.data(), quality))
        throw std::runtime_error("JPEG encoding failed");
    return out;
}

inline Bytes lossless_webp_of(const texpack::Image& image) {
    uint8_t* encoded = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(image.pixels.data(), int(image.width), int(image.height),
                                               int(image.width * 4), &encoded);
    // libwebp reports failure as a size of 0.
    if (!size) throw std::runtime_error("WebP encoding failed");
    Bytes out(encoded, encoded + size);
    // The buffer belongs to libwebp's allocator, so it is copied into the vector first and then
    // released with libwebp's own function.
    WebPFree(encoded);
    return out;
}

// Two different frames, so that the muxer keeps it animated.
inline Bytes animated_webp(uint32_t width, uint32_t height) {
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config))
        throw std::runtime_error("WebP options failed");
    // Keeps small colour and alpha differences between the frames from being lost in compression.
    config.lossless = 1;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(int(width), int(height), &options);
    if (!encoder) throw std::runtime_error("WebP animation encoder failed");
    int timestamp = 0;
    for (bool opaque : {false, true}) {
        texpack::Image frame_image = pattern(width, height, opaque);
        WebPPicture frame;
        WebPPictureInit(&frame);
        // Selects ARGB samples over YUV, which the lossless encoder works on.
        frame.use_argb = 1;
        frame.width = int(width);
        frame.height = int(height);
        // The import allocates the frame's pixels, and a failed import skips the add. The frame is
        // freed in either case before the result is looked at.
        const bool added = WebPPictureImportRGBA(&frame, frame_image.pixels.data(), int(width * 4)) &&
                           WebPAnimEncoderAdd(encoder, &frame, timestamp, &config);
        WebPPictureFree(&frame);
        if (!added) throw std::runtime_error("WebP frame failed");
        timestamp += 100;
    }
    WebPData data;
    WebPDataInit(&data);
    // A null frame marks the end of the animation. Its timestamp, 200 after frames at 0 and 100,
    // gives the last frame its duration, and it has to come before the assembly.
    const bool assembled = WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) &&
                           WebPAnimEncoderAssemble(encoder, &data);
    // The assembled data is separate from the encoder, so it can still be copied after this and is
    // cleared on its own.
    WebPAnimEncoderDelete(encoder);
    if (!assembled) throw std::runtime_error("WebP animation failed");
    Bytes out(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return out;
}

inline void put_be32(Bytes& out, uint32_t value) {
    // Highest byte first, as PNG requires: 8192 becomes 00 00 20 00. The shift is signed so that
    // the loop can end below zero.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// The PNG signature and an IHDR chunk (8-bit RGBA) of that size, nothing else.
inline Bytes png_header(uint32_t width, uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The length counts the chunk's data alone: 4 bytes of width, 4 of height and the 5 single
    // bytes.
    put_be32(out, 13);
    const size_t type_at = out.size();
    for (char c : std::string("IHDR")) out.push_back(uint8_t(c));
    put_be32(out, width);
    put_be32(out, height);
    for (uint8_t b : {8, 6, 0, 0, 0}) out.push_back(b);
    // PNG's CRC covers the type and the data but not the length, so it starts at offset 12 and
    // spans 17 bytes. It is correct for any size given, which leaves the dimensions as the thing a
    // test varies. The result is 33 bytes long.
    put_be32(out, uint32_t(crc32(0, out.data() + type_at, uInt(out.size() - type_at))));
    return out;
}

inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // function returns. Empty bytes give a zero-byte file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

}  // namespace texpack_test
