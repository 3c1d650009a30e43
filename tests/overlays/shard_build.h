// A shard made the way the overlay compile makes one: psx_recompiler --overlay translates
// the code, the C compiler builds the library into the cache, --seal names its digest.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shard_cache.h"
#include "tool_run.h"

namespace overlay_test {

// The library's path, or "" when a step failed. The code lies at kFuncA; the library is
// the cache's 80100000_00000001.so of `flavor`, built with `cc` in `work`.
inline std::string build_shard(const ShardCache& cache, const std::string& work, const std::string& cc,
                               const std::string& flavor, const std::vector<uint32_t>& code,
                               const std::vector<std::string>& entries) {
    const std::string image = work + "/overlay.bin", c = work + "/" + flavor + ".c";
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(code.data()), std::streamsize(code.size() * 4));
    std::vector<std::string> args{VT_RECOMPILER, "--overlay", "0x80101000", image, "-o", c};
    for (const std::string& e : entries) args.insert(args.end(), {"--entry", e});
    const std::string lib = cache.folder(flavor) + "/80100000_00000001.so";
    const std::string ranges = work + "/" + flavor + ".ranges";
    if (vt_test::run_tool(args) != 0 ||
        vt_test::run_tool({cc, "-shared", "-fPIC", "-O2", "-w", "-I", VT_SOURCE_DIR "/tools/recompiler/rt", "-I",
                           VT_SOURCE_DIR "/runtime", "-o", lib, c}) != 0 ||
        vt_test::run_tool({VT_RECOMPILER, "--seal", ranges, lib}) != 0)
        return "";
    std::filesystem::copy_file(ranges, cache.folder(flavor) + "/80100000_00000001.ranges",
                               std::filesystem::copy_options::overwrite_existing);
    return lib;
}

}  // namespace overlay_test
