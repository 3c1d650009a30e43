// The decoder handle and what the plug-in's files share; for this library and its tests.
#pragma once
#include <cstdint>
#include <cstdio>

#include "movie_decoder/hd_decoder_api.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

struct hd_decoder {
    FILE* file;
    AVIOContext* io;
    AVFormatContext* format;
    AVCodecContext* codec_context;
    AVPacket* packet;
    AVFrame* frame;
    SwsContext* scaler;
    uint32_t width;
    uint32_t height;
    uint32_t frame_count;
    uint32_t fps;
    int32_t codec;
    int64_t start;      // stream time base
    int64_t file_size;  // measured at open
    int32_t stream;
    int32_t end_of_stream;
    uint32_t next_frame;
    // For the tests: how often a read sought, and how many frames the decoder gave.
    uint64_t seeks;
    uint64_t frames_decoded;
};

namespace vantorque::movie_decoder {

hd_decoder* open_decoder(const char* path, const hd_decoder_params* params);
int read_frame(hd_decoder* decoder, uint32_t frame, uint32_t* pixels, size_t capacity);
void close_decoder(hd_decoder* decoder);

// FFmpeg's reads of the movie file (movie_io.cpp).
int read_bytes(void* opaque, uint8_t* buffer, int size);
int64_t seek_bytes(void* opaque, int64_t offset, int whence);

// A sample aspect ratio that is unset or square.
inline bool square_or_unset(AVRational sar) { return sar.num == 0 || (sar.num > 0 && sar.num == sar.den); }

// Strict UTF-8: no overlong forms, surrogates or values above U+10FFFF.
bool valid_utf8(const char* text);

}  // namespace vantorque::movie_decoder
