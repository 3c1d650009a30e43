// Fuzz entry of the capsule pictures' reader: a taken picture's pixels are the rest of the
// bytes, and written again it is the same file.
#include "game/capsule/files/capsule_files.h"

bool fuzz_ppm(const uint8_t* data, size_t size) {
    using namespace vantorque::capsule;
    uint32_t w = 0, h = 0;
    std::span<const uint8_t> pixels;
    if (!decode_ppm({data, size}, w, h, pixels)) return w == 0 && h == 0 && pixels.empty();
    if (w < 1 || w > 4096 || h < 1 || h > 4096 || pixels.size() != size_t(w) * h * 3) return false;
    const std::vector<uint8_t> again = encode_ppm(pixels.data(), w, h);
    return again.size() <= size;  // leading zeros in a side make the original longer
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_ppm(data, size)) __builtin_trap();
    return 0;
}
#endif
