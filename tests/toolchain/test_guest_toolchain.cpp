// The guest toolchain road: programs built with the cross compiler come out as
// PS-X EXE files and 512 KiB ROM images that the runtime can load.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t word(const std::vector<uint8_t>& b, size_t off) {
    return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 |
           uint32_t(b[off + 3]) << 24;
}

}  // namespace

TEST(GuestToolchain, PackedExeHasAConsistentHeader) {
    const auto exe = read_file(std::string(VT_GUEST_DIR) + "/hello.exe");
    ASSERT_GE(exe.size(), 4096u);
    EXPECT_EQ(0, std::memcmp(exe.data(), "PS-X EXE", 8));
    const uint32_t entry = word(exe, 0x10), load = word(exe, 0x18), text = word(exe, 0x1C);
    EXPECT_EQ(load, 0x80010000u);
    EXPECT_EQ(entry, 0x80010000u) << "crt0 is linked first";
    EXPECT_EQ(text % 2048, 0u);
    EXPECT_EQ(exe.size(), 2048u + text);
    EXPECT_EQ(word(exe, 0x30), 0x801FFF00u);
    EXPECT_EQ(0, std::memcmp(&exe[0x4C], "Sony Computer Entertainment Inc.", 32));

    // The BSS holds `results` and starts at or after the end of the file bytes.
    const uint32_t bss = word(exe, 0x28), bss_size = word(exe, 0x2C);
    EXPECT_GE(bss_size, 16u);
    EXPECT_GE(bss, load);
    EXPECT_LE(bss, load + text);

    // The first instruction of crt0 is "addiu sp, sp, -8".
    EXPECT_EQ(word(exe, 2048), 0x27BDFFF8u);
}

TEST(GuestToolchain, RomImageIsExactly512KiB) {
    const auto rom = read_file(std::string(VT_GUEST_DIR) + "/rommin.rom");
    ASSERT_EQ(rom.size(), 524288u);
    EXPECT_EQ(word(rom, 0), 0x00000008u) << "jr $zero at the reset vector";
    EXPECT_EQ(word(rom, 0x180), 0x00000008u) << "the exception vector sits at 0xBFC00180";
}
