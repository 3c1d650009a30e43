/*
 * Builds the inputs of the disc tests from code: a minimal EXE and the configuration that boots
 * it, sectors and files with computable contents, a file of a given size without data, and an ISO
 * volume holding the EXE and the configuration. What is written to disk goes into the caller's
 * TempDir.
 */
#include "disc_fixtures.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace disc_test {

std::string psx_exe() {
    std::string exe(2048 + 2048, '\0');
    std::memcpy(exe.data(), "PS-X EXE", 8);
    auto put = [&](size_t at, uint32_t v) { vt_test::put_le32(reinterpret_cast<uint8_t*>(exe.data()) + at, v); };
    put(0x10, 0x80010000);  // initial pc
    put(0x18, 0x80010000);  // load address
    put(0x1C, 2048);        // text size
    put(0x30, 0x801FFFF0);  // stack
    const char marker[] = "Sony Computer Entertainment Inc. for North America area";
    std::memcpy(exe.data() + 0x4C, marker, sizeof marker - 1);
    // jr ra; nop, then a recognisable tail.
    put(2048, 0x03E00008);
    put(2052, 0x00000000);
    for (size_t i = 2056; i < exe.size(); ++i) exe[i] = static_cast<char>(i * 7);
    return exe;
}

std::string system_cnf() { return "BOOT = cdrom:\\MAIN.EXE;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n"; }

std::string pattern_sector(int tag, uint32_t index, size_t bytes) {
    std::string s(bytes, '\0');
    // The contents depend just on tag, index and position, so a test can recompute a sector
    // instead of storing it. The arithmetic is unsigned and wraps; index + 1 lets index 0 take
    // part in the seed.
    uint32_t x = static_cast<uint32_t>(tag) * 2654435761u ^ (index + 1) * 40503u;
    for (size_t i = 0; i < bytes; ++i) {
        x = x * 1664525u + 1013904223u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

std::string pattern_file(int tag, uint32_t count, size_t sector_bytes) {
    std::string out;
    for (uint32_t i = 0; i < count; ++i) out += pattern_sector(tag, i, sector_bytes);
    return out;
}

std::string sparse_file(const vt_test::TempDir& dir, const std::string& name, uint64_t size) {
    const std::string path = dir.write(name, "");
    fs::resize_file(path, size);
    return path;
}

}  // namespace disc_test

namespace disc_test {
const char* const kDataFileBin = "contents of the data file";

std::string standard_iso(const vt_test::TempDir& dir) {
    std::map<std::string, std::string> files = {
        {"SYSTEM.CNF", system_cnf()},
        {"MAIN.EXE", psx_exe()},
        {"DATA/FILE.BIN", kDataFileBin},
        {"DATA/SUB/FILE.BIN", "deeper"},
    };
    // A directory record takes more than 33 bytes, so 80 of them pass 2048 bytes and the listing
    // of DATA runs into a second sector.
    for (int i = 0; i < 80; ++i) files["DATA/F" + std::to_string(i) + ".DAT"] = std::to_string(i);
    return make_iso(dir, files, "MY DISC");
}

}  // namespace disc_test
