// Fuzz entry of the movie decoder: any bytes as a movie file. The first ten bytes are the
// parameters (width, height and frame count as 16-bit little-endian numbers, then the fps
// and codec bytes) and the frame to read first; the rest is the file, opened, read from
// that frame and on, and closed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "movie_decoder/hd_decoder_api.h"

namespace {

struct FuzzFile {
    std::string path = (std::filesystem::temp_directory_path() / ("vt_fuzz_movie_" + std::to_string(getpid()) + ".mp4"))
                           .string();
    ~FuzzFile() { std::remove(path.c_str()); }
};

int number(const uint8_t* at) { return at[0] | (at[1] << 8); }

}  // namespace

bool fuzz_movie_decoder_open(const uint8_t* data, size_t size) {
    if (size < 10) return true;
    static const FuzzFile file;
    FILE* out = std::fopen(file.path.c_str(), "wb");
    if (!out) return true;
    std::fwrite(data + 10, 1, size - 10, out);
    std::fclose(out);
    const hd_decoder_params params{number(data), number(data + 2), number(data + 4), data[6], data[7]};
    const hd_decoder_api* api = vantorque_hd_decoder();
    hd_decoder* d = api->open_decoder(file.path.c_str(), &params);
    if (!d) return true;
    std::vector<uint32_t> pixels(size_t(params.width) * size_t(params.height));
    const uint32_t first = uint32_t(number(data + 8)) % uint32_t(params.frame_count);
    api->read_frame(d, first, pixels.data(), pixels.size());
    for (uint32_t n = 0; n < 4 && n < uint32_t(params.frame_count); ++n)
        api->read_frame(d, n, pixels.data(), pixels.size());
    api->close_decoder(d);
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_movie_decoder_open(data, size)) __builtin_trap();
    return 0;
}
#endif
