// Fuzz entry of presented.csv's reader: every taken picture keeps the limits, and the log
// written again reads back as the same pictures.
#include "game/capsule/files/capsule_files.h"

bool fuzz_capsule_presented(const uint8_t* data, size_t size) {
    using namespace vantorque::capsule;
    std::vector<PresentedPicture> pictures;
    if (!decode_presented({data, size}, pictures)) return pictures.empty();
    for (size_t i = 0; i < pictures.size(); ++i) {
        const PresentedPicture& p = pictures[i];
        if (p.kind > 1 || !(p.alpha >= 0 && p.alpha <= 1)) return false;
        if (i > 0 && (p.sequence <= pictures[i - 1].sequence || p.frame < pictures[i - 1].frame)) return false;
    }
    const std::string again = encode_presented(pictures);
    std::vector<PresentedPicture> back;
    return decode_presented({reinterpret_cast<const uint8_t*>(again.data()), again.size()}, back) && back == pictures;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_capsule_presented(data, size)) __builtin_trap();
    return 0;
}
#endif
