// The supported game's synthetic layout as built: the routines the layer's hooks name lie
// at the game's addresses with the words the hooks expect there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "files.h"

namespace {

// Compares single instruction words inside a built PS-X EXE with the expected ones. The header's
// load address and size turn each guest address into a file offset, and le32 joins the bytes
// lowest first, so the host's byte order does not matter.
uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return v;
}

TEST(GameLayout, TheGamesRoutinesStandAtTheirAddresses) {
    const std::string exe = vt_test::read_file(std::string(VT_GUEST_DIR) + "/vtlayout.exe");
    ASSERT_GT(exe.size(), 2048u);
    ASSERT_EQ(exe.compare(0, 8, "PS-X EXE"), 0);
    const uint32_t load = le32(exe, 0x18), size = le32(exe, 0x1C);
    struct Site {
        const char* what;
        uint32_t address, word;
    };
    const Site sites[] = {
        {"tick routine: lui t0, 0x8007", 0x80039450u, 0x3C088007u},
        {"frame render routine: addiu sp, sp, -0x170", 0x80040E68u, 0x27BDFE90u},
        {"its way out: lw ra, 0x16C(sp)", 0x8004279Cu, 0x8FBF016Cu},
        {"VSync routine: lui t0, 0x1F80", 0x8004B3D4u, 0x3C081F80u},
        {"name-entry routine: jr ra", 0x8001C484u, 0x03E00008u},
        {"menu routine: jr ra", 0x8001C044u, 0x03E00008u},
        {"text routine: jr ra", 0x80044A10u, 0x03E00008u},
    };
    for (const Site& s : sites) {
        // Unsigned subtraction wraps for an address below `load`, so this one comparison rejects
        // both sides of the image. With a load address of 0x80010000, 0x80039450 would lie at file
        // offset 2048 + 0x29450.
        ASSERT_LT(s.address - load, size) << s.what;
        EXPECT_EQ(le32(exe, 2048 + (s.address - load)), s.word) << s.what;
    }
}

}  // namespace
