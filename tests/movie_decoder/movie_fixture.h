// Movies made with the ffmpeg tool for the decoder's tests: grey frames whose level is
// 4 x the frame number (wrapping at 256) once decoded as limited-range video, or solid red,
// encoded into MP4 files in a temporary folder of the test.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "movie_decoder/hd_decoder_api.h"
#include "temp_dir.h"

namespace vt_test {

struct MovieSpec {
    int width = 64;
    int height = 48;
    int frames = 20;
    int fps = 30;
    int codec = HD_CODEC_H264;
    // Extra output options for ffmpeg (pixel format, tags, filters, key frames).
    std::vector<std::string> options;
    // Options of a second pass that copies the stream (tags the encoder drops).
    std::vector<std::string> copy_options;
    // Frames of solid red instead of grey levels (rgb24 input).
    bool red = false;
    // A silent audio stream beside the video.
    bool audio = false;
};

inline int grey_level(uint32_t frame) { return int((frame * 4) & 0xFF); }

// The parameters that describe the movie exactly.
hd_decoder_params params_of(const MovieSpec& spec);

class MovieFolder {
public:
    // The movie's file in this folder (made once per name); empty when ffmpeg failed.
    std::string make(const std::string& name, const MovieSpec& spec);
    const std::string& path() const { return dir_.path(); }
    std::string write(const std::string& name, const std::string& bytes) const { return dir_.write(name, bytes); }

private:
    TempDir dir_;
};

// Channels of a BGRA pixel.
inline int blue(uint32_t p) { return int(p & 0xFF); }
inline int green(uint32_t p) { return int((p >> 8) & 0xFF); }
inline int red(uint32_t p) { return int((p >> 16) & 0xFF); }
inline int alpha(uint32_t p) { return int(p >> 24); }

}  // namespace vt_test
