// Fuzz entry of the HD pack manifest parser: any bytes as a manifest. A taken manifest
// keeps every limit, and each of its assets is what the lookup finds for its slot.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "launcher/shared/hd/hd_manifest.h"

bool fuzz_hd_manifest(const uint8_t* data, size_t size) {
    using namespace vantorque::movies;
    Manifest m;
    try {
        m = parse_hd_pack_manifest(reinterpret_cast<const char*>(data), size);
    } catch (const std::exception&) {
        return true;
    }
    bool ok = !m.assets.empty() && m.assets.size() <= 100 && m.id.size() == 64 && parse_hd_version(m.version) &&
              m.text.size() == size && m.total_bytes <= (uint64_t(8) << 30);
    uint64_t sum = 0;
    for (const Asset& a : m.assets) {
        sum += a.bytes;
        ok = ok && find_hd_asset(m, a.kind, a.id, a.language) == &a && a.bytes >= 1 && a.sha256.size() == 64;
    }
    return ok && sum == m.total_bytes;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_hd_manifest(data, size)) __builtin_trap();
    return 0;
}
#endif
