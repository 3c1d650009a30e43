// One asset of an HD movie pack: an intro picture or a movie, as the pack's manifest
// describes it. The manifest's reader (hd/hd_manifest.h) fills it; the store's checks
// read its size and digest.
#pragma once
#include <cstdint>
#include <string>

namespace vantorque::movies {

struct Asset {
    int32_t kind = 0;  // 0 = intro picture, 1 = movie
    uint32_t id = 0;
    std::string language;
    std::string sha256;  // 64 lower-case hex digits
    uint64_t bytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frames = 0;
    int32_t fps = 0;
    int32_t codec = 0;  // 1 = AV1, 2 = H.264
    int32_t first_frame = 0;
};

}  // namespace vantorque::movies
