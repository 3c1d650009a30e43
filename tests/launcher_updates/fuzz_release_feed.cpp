// Fuzz entry of what our update framework reads from a source and from the installed
// copy: any bytes as releases.toml and as release-manifest.xml. Reading fails only with a
// standard exception, and every path that comes back is safe to join under a folder.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "launcher/update/release_feed.h"

using namespace vantorque::launcher;

bool fuzz_release_feed(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        for (const Release& release : parse_release_feed(bytes)) {
            if (release.version.empty()) return false;
            for (const ReleaseFile& file : release.files)
                if (!safe_release_path(file.path) || file.sha256.size() != 64) return false;
        }
    } catch (const std::exception&) {
    }
    try {
        for (const ReleaseFile& file : files_from_manifest(bytes))
            if (!safe_release_path(file.path)) return false;
        release_key_from_manifest(bytes);
    } catch (const std::exception&) {
    }
    return true;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_release_feed(data, size)) __builtin_trap();
    return 0;
}
#endif
