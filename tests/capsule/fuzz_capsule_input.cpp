// Fuzz entry of input.bin's reader: a taken file's records written again read back the
// same, and a refused one leaves nothing behind.
#include <cstring>

#include "game/capsule/files/capsule_files.h"

bool fuzz_capsule_input(const uint8_t* data, size_t size) {
    using namespace vantorque::capsule;
    std::vector<FrameRecord> records;
    uint64_t start = 0;
    if (!decode_input({data, size}, records, start)) return records.empty() && start == 0;
    const std::vector<uint8_t> again = encode_input(records, start);
    std::vector<FrameRecord> back;
    uint64_t start_back = 0;
    if (!decode_input(again, back, start_back) || back.size() != records.size() || start_back != start) return false;
    // Floats compared by their bits: a NaN pitch is kept as it was.
    return again == encode_input(back, start_back);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_capsule_input(data, size)) __builtin_trap();
    return 0;
}
#endif
