// An overlay cache of the tests' own in a fresh folder: shard libraries copied in from
// the built variants, each with a manifest naming its SHA-256, and the guest code the
// shards stand for.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/hash/checksum.h"
#include "overlays/overlay_names.h"
#include "temp_dir.h"

namespace overlay_test {

constexpr uint32_t kFuncA = 0x80101000u, kFuncB = 0x80101010u, kTag = 0x801FFF00u;
// The guest code: main calls A with the arguments it is given and returns.
//   0x80100000: addiu sp,sp,-8; sw ra,0(sp); jal A; nop; lw ra,0(sp); addiu sp,sp,8; jr ra; nop
inline const std::vector<uint32_t> kMain = {0x27BDFFF8u, 0xAFBF0000u, 0x0C040400u, 0u,
                                            0x8FBF0000u, 0x27BD0008u, 0x03E00008u, 0u};
inline const std::vector<uint32_t> kCodeA = {0x00851021u, 0x03E00008u, 0u};  // addu v0,a0,a1; jr ra; nop
inline const std::vector<uint32_t> kCodeB = {0xACC80000u, 0x03E00008u, 0u};  // sw t0,0(a2); jr ra; nop
// A, a word between, then B: the code records_ab describes.
inline std::vector<uint32_t> code_ab() {
    std::vector<uint32_t> code = kCodeA;
    code.push_back(0);
    code.insert(code.end(), kCodeB.begin(), kCodeB.end());
    return code;
}

// Overlay code for the recompiler: A at 0x80101000 (v0 = a0 + a1), then a loop (v0 += 1
// a0 times) at 0x8010100C.
inline const std::vector<uint32_t> kOverlayCode = {0x00851021u, 0x03E00008u, 0u, 0x10800005u, 0u, 0x24420001u,
                                                   0x2484FFFFu, 0x1480FFFDu, 0u, 0x03E00008u, 0u};
constexpr uint32_t kLoop = 0x8010100Cu;

inline uint32_t crc_of(const std::vector<uint32_t>& words) { return crc32(words.data(), words.size() * 4); }

// Writes words into guest RAM as a loader would (the pages then need interpretation).
inline void put_code(uint32_t addr, const std::vector<uint32_t>& words) {
    std::memcpy(mem_ram() + (addr & 0x1FFFFFu), words.data(), words.size() * 4);
    mem_mark_pages_dirty(addr & 0x1FFFFFu, uint32_t(words.size() * 4));
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string sha_line(const std::string& bytes) {
    uint8_t d[32];
    sha256(bytes.data(), bytes.size(), d);
    std::string hex = "# morvelant shard sha256 ";
    char b[3];
    for (uint8_t x : d) std::snprintf(b, sizeof b, "%02x", x), hex += b;
    return hex + "\n";
}

// The records of functions A and B.
inline std::string records_ab() {
    char text[160];
    std::snprintf(text, sizeof text, "F %08X %08X\nR %08X c\nF %08X %08X\nR %08X c\n", kFuncA, crc_of(kCodeA), kFuncA,
                  kFuncB, crc_of(kCodeB), kFuncB);
    return text;
}

class ShardCache {
public:
    static constexpr const char* kGame = "SLUS-99999";
    ShardCache() = default;
    // A cache at root (a data folder's "cache") under the configuration hash given.
    ShardCache(std::string root, uint32_t config) : root_(std::move(root)), config_(config) {}
    std::string root() const { return root_.empty() ? dir_.path() + "/cache" : root_; }
    // The shard folder of a flavor ("gcc", "tcc"), made on first use.
    std::string folder(const std::string& flavor, const std::string& sub = "") const {
        char name[1024];
        overlay_shard_dir(root().c_str(), kGame, flavor.c_str(), config_, name, sizeof name);
        std::string path = std::string(name) + sub;
        std::filesystem::create_directories(path);
        return path;
    }
    // Copies a built variant in as file `name` with a manifest of `records`; the manifest
    // names the copy's digest unless `digest` is false. The library's path.
    std::string put(const std::string& flavor, const std::string& variant, const std::string& name,
                    const std::string& records, bool digest = true, const std::string& sub = "") const {
        const std::string path = folder(flavor, sub) + "/" + name;
        const std::string bytes = read_file(std::string(VT_SHARD_DIR) + "/shard_" + variant + ".so");
        std::ofstream(path, std::ios::binary) << bytes;
        chmod(path.c_str(), 0755);
        char manifest[1024];
        overlay_beside(path.c_str(), ".ranges", manifest, sizeof manifest);
        std::ofstream(manifest, std::ios::binary) << (digest ? sha_line(bytes) : "") << records;
        return path;
    }
private:
    vt_test::TempDir dir_;
    std::string root_;
    uint32_t config_ = 0;
};

}  // namespace overlay_test
