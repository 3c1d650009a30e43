// Fuzz entry of pages.bin's reader: a taken file is written back byte for byte.
#include "game/capsule/files/capsule_files.h"

bool fuzz_capsule_pages(const uint8_t* data, size_t size) {
    using namespace vantorque::capsule;
    std::vector<PageHashes> entries;
    if (!decode_pages({data, size}, kPagesPerEntry, entries)) return entries.empty();
    if (entries.size() > kMaxPageEntries) return false;
    const std::vector<uint8_t> again = encode_pages(entries);
    return entries.empty() ? again.size() == 16 : again == std::vector<uint8_t>(data, data + size);
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_capsule_pages(data, size)) __builtin_trap();
    return 0;
}
#endif
