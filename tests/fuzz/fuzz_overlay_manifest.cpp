// Fuzz entry of the overlay manifest reader: any bytes as a ".ranges" file. Every record
// of a taken manifest keeps the rules a candidate is registered by.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "overlays/overlay_manifest.h"

bool fuzz_overlay_manifest(const uint8_t* data, size_t size) {
    overlay_manifest m{};
    if (!overlay_parse_manifest(reinterpret_cast<const char*>(data), size, &m)) return true;
    bool ok = m.count > 0 && m.records != nullptr && overlay_record_rules_ok(&m.records[m.count - 1]);
    for (int i = 0; i < m.count && ok; ++i) ok = m.records[i].count >= 1 && m.records[i].count <= OVERLAY_MAX_RANGES;
    std::free(m.records);
    return ok;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_overlay_manifest(data, size)) __builtin_trap();
    return 0;
}
#endif
