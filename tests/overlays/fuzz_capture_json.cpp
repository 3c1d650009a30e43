// Fuzz entry of the capture history's reader: any bytes as a history file whose array a
// version-1 addendum line carries. A taken text has no white space outside its strings,
// keeps every other byte in order, and compacts to itself again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "overlays/capture/capture_internal.h"

bool fuzz_capture_json(const uint8_t* data, size_t size) {
    std::string once;
    if (!capture_compact_json(data, size, once)) return true;
    std::string twice;
    if (!capture_compact_json(reinterpret_cast<const uint8_t*>(once.data()), once.size(), twice) || twice != once)
        return false;
    // Every kept byte comes from the input, in its order.
    size_t at = 0;
    for (size_t i = 0; i < size && at < once.size(); ++i) at += uint8_t(once[at]) == data[i];
    return at == once.size();
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_capture_json(data, size)) __builtin_trap();
    return 0;
}
#endif
