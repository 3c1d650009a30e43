// Mod memory areas: allocation rules, reset, containment and the save-state blob.
#include <vector>

#include "bus_fixture.h"
#include "core/bus/mem.h"
#include "core/bus/mem_mod.h"

using namespace core_test;

// The steps share one pair of areas and build on each other, so their order matters. Area A hands
// out 16, 16 and 1 bytes up to offset 0x21, rounds up to 0x1000 for the 4096 alignment, and ends
// at 0x1004. That leaves 0x800000 - 0x1004 = 0x7FEFFC bytes. The request for that exact rest also
// proves that the refused one before it took nothing.
TEST_F(BusTest, ModMemoryAllocation) {
    struct Step {
        char area;
        uint32_t length;
        uint32_t alignment;
        uint32_t result;
    };
    const Step steps[] = {
        {'A', 16, 3, 0},                 // not a power of two
        {'A', 16, 8192, 0},              // above 4096
        {'A', 0, 4, 0},                  // nothing asked
        {'A', 16, 0, 0x80800000},        // alignment 0 means 1
        {'A', 16, 0, 0x80800010},
        {'A', 1, 1, 0x80800020},
        {'A', 4, 4096, 0x80801000},
        {'A', 0x800000, 1, 0},           // no longer fits
        {'A', 0x7FEFFC, 1, 0x80801004},  // exactly the rest
        {'A', 1, 1, 0},
        {'B', 8, 0, 0x9F000000},
        {'B', 8, 16, 0x9F000010},
        {'B', 0x100000, 1, 0},
        {'B', 0xFFFE8, 1, 0x9F000018},
        {'B', 1, 1, 0},
    };
    for (const Step& s : steps) {
        const uint32_t got = s.area == 'A' ? mod_memory_alloc_a(s.length, s.alignment)
                                           : mod_memory_alloc_b(s.length, s.alignment);
        EXPECT_EQ(got, s.result) << s.area << " " << std::hex << s.length << " " << s.alignment;
    }
    // The sizes equal the full capacities although fewer bytes were asked for, so the gaps skipped
    // for alignment count as used.
    EXPECT_EQ(mem_mod_memory_size(MEM_MOD_AREA_A), 0x800000u);
    EXPECT_EQ(mem_mod_memory_size(MEM_MOD_AREA_B), 0x100000u);
}

TEST_F(BusTest, ModMemoryIsZeroedOnAllocationAndReset) {
    ASSERT_EQ(mod_memory_alloc_a(8, 0), 0x80800000u);
    mem_write32(0x80800004, 0xFFFFFFFF);
    EXPECT_EQ(mod_memory_reset(0), 1);
    EXPECT_EQ(mem_read32(0x80800004), 0xFFFFFFFFu) << "flag 0 keeps everything";
    EXPECT_EQ(mod_memory_reset(1), 1);
    EXPECT_EQ(mem_mod_memory_size(MEM_MOD_AREA_A), 0u);
    EXPECT_EQ(mem_read32(0x80800004), 0u);
    // Offset 20 lies beyond the 8 bytes handed out before, so only the next allocation, 24 bytes
    // from the same start, can clear it.
    mem_mod_memory(MEM_MOD_AREA_A)[20] = 9;  // stale byte past the length
    ASSERT_EQ(mod_memory_alloc_a(24, 0), 0x80800000u);
    EXPECT_EQ(mem_read8(0x80800014), 0u) << "allocation zeroes what it hands out";
}

TEST_F(BusTest, ModMemoryContains) {
    ASSERT_EQ(mod_memory_alloc_a(0x100, 0), 0x80800000u);
    struct Case {
        uint32_t addr;
        uint32_t length;
        int inside;
    };
    // Addresses count in any of the three segment forms used here. 0xA08000FF with length 2 ends
    // one byte past the 0x100 allocated. In the last case a 32-bit sum of address and length wraps
    // to 0x8080000F, which would look like an end inside the area.
    const Case cases[] = {
        {0x80800000, 0x100, 1}, {0x008000FF, 1, 1},  {0xA08000FF, 2, 0},
        {0x80800000, 0, 0},     {0x807FFFFF, 2, 0},  {0x81000000, 1, 0},
        {0x80800010, 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mod_memory_contains(c.addr, c.length), c.inside)
            << std::hex << c.addr << " " << c.length;
}

// The blob is a 16-byte header of four little-endian words (version, capacity of area A, length of
// B, length of A), then B's bytes, then A's. With B 4 bytes long, A starts at offset 20. With
// nothing allocated the size is 0, not a bare header.
TEST_F(BusTest, ModMemoryStateBlob) {
    EXPECT_EQ(mem_mod_state_size(), 0u);
    EXPECT_EQ(mem_mod_layout_tag(), 0u);
    ASSERT_NE(mod_memory_alloc_a(12, 0), 0u);
    ASSERT_NE(mod_memory_alloc_b(4, 0), 0u);
    mem_write32(0x80800008, 0xA1A2A3A4);
    mem_write32(0x9F000000, 0xB1B2B3B4);
    EXPECT_EQ(mem_mod_state_size(), 16u + 4 + 12);
    EXPECT_EQ(mem_mod_layout_tag(), (4u * 16777619u) ^ 12u ^ 0x4D4F4402u);

    std::vector<uint8_t> blob(mem_mod_state_size());
    ASSERT_EQ(mod_memory_save(blob.data()), blob.size());
    const std::vector<uint8_t> header = {1, 0, 0, 0, 0, 0, 0x80, 0, 4, 0, 0, 0, 12, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(blob.begin(), blob.begin() + 16), header);
    EXPECT_EQ(blob[16], 0xB4);
    EXPECT_EQ(blob[20 + 8], 0xA4);
    EXPECT_EQ(mod_memory_state_valid(blob.data(), blob.size()), 1);

    // Live memory is cleared first, so a refused load that still copied area A would bring its old
    // word back.
    mem_write32(0x80800008, 0);
    mem_write32(0x9F000000, 0);
    struct Broken {
        const char* name;
        size_t at;       // byte to change, or SIZE_MAX for a size change
        int size_delta;
    };
    const Broken broken[] = {
        {"version", 0, 0}, {"area A capacity", 6, 0}, {"length B", 8, 0},
        {"length A", 12, 0}, {"one byte short", SIZE_MAX, -1}, {"one byte long", SIZE_MAX, 1},
    };
    for (const Broken& b : broken) {
        // Flipping the lowest bit gives version 0, a capacity byte of 0x81, or lengths 5 and 13.
        // Each case starts from a fresh copy, so it has one defect only.
        std::vector<uint8_t> bad = blob;
        if (b.at != SIZE_MAX) bad[b.at] ^= 1;
        else bad.resize(bad.size() + b.size_delta);
        EXPECT_EQ(mod_memory_state_valid(bad.data(), bad.size()), 0) << b.name;
        EXPECT_EQ(mod_memory_load(bad.data(), bad.size()), 0) << b.name;
        EXPECT_EQ(mem_read32(0x80800008), 0u) << b.name << ": nothing changes";
    }
    EXPECT_EQ(mod_memory_load(blob.data(), blob.size()), 1);
    EXPECT_EQ(mem_read32(0x80800008), 0xA1A2A3A4u);
    EXPECT_EQ(mem_read32(0x9F000000), 0xB1B2B3B4u);

    mod_memory_reset(1);
    EXPECT_EQ(mod_memory_state_valid(blob.data(), blob.size()), 0) << "layout differs now";
    // This header agrees with the layout after the reset, where both lengths are 0, and is still
    // refused.
    const uint8_t empty[16] = {1, 0, 0, 0, 0, 0, 0x80, 0};
    EXPECT_EQ(mod_memory_state_valid(empty, sizeof empty), 0) << "both lengths 0";
}
