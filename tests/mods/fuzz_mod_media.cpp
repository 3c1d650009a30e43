// Fuzz entry of the verified-media loader: any bytes as a donor file, loaded as each
// format with the size and hash that let it reach its last check. A load either fails with
// a reason and no buffer or hands out exactly the expected number of bytes. The test
// program drives it over the seeds and mutations; a fuzzing build links this file alone
// with the mod runtime.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "mods/packages/mod_media.h"
#include "mods/packages/mod_values.h"

bool fuzz_mod_media(const uint8_t* data, size_t size) {
    using namespace MorvelantV4;
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("vt_fuzz_mod_media_" + std::to_string(getpid()) + ".bin")).string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const std::string sha = sha256_hex(ModBytes(data, data + size));
    const struct {
        const char* format;
        int64_t expected;
    } loads[] = {
        {"file", int64_t(size)},
        {"n64-rom", int64_t(size)},
        {"psx-disc", int64_t(size / 2048 * 2048)},
        {"psx-disc", int64_t(size / 2352 * 2048)},
        {"psx-mode2", int64_t(size / 2352 * 2336)},
    };
    bool held = true;
    for (const auto& l : loads) {
        ModPayload out;
        std::string error;
        const bool ok = load_verified_media(path, l.format, l.expected, sha, out, &error);
        held = held && (ok ? out && int64_t(out->size()) == l.expected && error.empty() : !out && !error.empty());
    }
    std::remove(path.c_str());
    return held;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_mod_media(data, size)) __builtin_trap();
    return 0;
}
#endif
